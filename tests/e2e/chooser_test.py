""""选择连接" against a two-link ferrum: the server's chooser lists its links on top of the window,
the pick opens that link (name, series, slots, module read), Cancel leaves everything as it was,
and a link of an unsupported PLC type shows no slot and opens the run-mode dialog."""

import os
import subprocess
import unittest

from Xlib import display as xdisplay

from atspi_driver import (applications, children, click, find, items, pick, showing, text,
                          top_windows, wait_text, wait_until, window_id)
from main_window_test import BIN, MainWindowCase

CHOOSER = "选择连接"
TWO_LINKS = "[link Line A]\ntype = 90\n[link Line B]\ntype = 87\nmodules = 1\nmode = STOP\n"
UNSUPPORTED_SECOND = "[link Line A]\ntype = 90\n[link Line C]\ntype = 65\n"


def chooser_dialog(timeout=None):
    """The server's link chooser, once it shows (its own program, ferrum-chooser)."""

    def shown():
        for app in applications():
            if app.name != "ferrum-chooser":
                continue
            for window in top_windows(app):
                if window.name == CHOOSER and showing(window):
                    return window
        return None

    return wait_until(shown, "the link chooser", timeout)


def chooser_gone():
    return not any(app.name == "ferrum-chooser" and any(showing(w) for w in top_windows(app))
                   for app in applications())


def rows(dialog):
    """The chooser's rows as the accessibility bus reads them: the cells of its list, by row."""
    table = find(dialog, name="PLC连接")
    cells = [cell.name for cell in children(table) if cell is not None]
    # The header cells come first: 编号, 连接名称, PLC类型, 运行模式, 电缆.
    return [cells[i:i + 5] for i in range(5, len(cells), 5)]


def pick_entry(dialog, name):
    """Clicks the chooser's entry `name`. The pointer leaves first: a pick waits for the pointer
    to move, and an earlier pick of this display may have left it on that very spot."""
    subprocess.run(["xdotool", "mousemove", "--sync", "0", "0"], check=False, timeout=10)
    pick(find(dialog, name=name))


def double_click_here():
    """A double-click where the pointer is (pick has put it on the entry)."""
    subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True,
                   timeout=10)


def transient_for(window):
    screen = xdisplay.Display()
    try:
        hint = screen.create_resource_object("window", window).get_wm_transient_for()
        return hint.id if hint else None
    finally:
        screen.close()


class ChooserTest(MainWindowCase):

    def start_choosing(self, config, first="Line A"):
        """Starts the server and the program; the start-up asks, and `first` is picked."""
        self.start(config)
        dialog = chooser_dialog()
        pick_entry(dialog, first)
        click(self.button("确定", dialog))
        self.wait_online()
        wait_text(self.field("PLC状态:"), "RUN")
        wait_text(self.field("数据一致:"), "相同")

    def choose_again(self):
        click(self.button("选择连接"))
        return chooser_dialog()

    def test_the_chooser_lists_the_links_on_top_of_the_window_and_opens_the_pick(self):
        self.start(TWO_LINKS)
        dialog = chooser_dialog()
        self.assertEqual(rows(dialog), [["1", "Line A", "PA系列", "RUN", "已接通"],
                                        ["2", "Line B", "RM-6系列", "STOP", "已接通"]])
        self.assertEqual(transient_for(window_id(CHOOSER)),
                         window_id("MERIX Config", self.program.pid),
                         "the chooser is transient for the program's window")
        click(self.button("确定", dialog))  # the default link, preselected
        self.wait_online()
        self.assertEqual(text(self.field("连接名称:")), "Line A")

        reads_before = len(self.ferrum.trace("read"))
        dialog = self.choose_again()
        pick_entry(dialog, "Line B")
        double_click_here()  # a double-click opens the link in focus
        wait_until(chooser_gone, "the chooser to close")
        wait_text(self.field("连接名称:"), "Line B")
        self.assertEqual(text(self.field("PLC类型:")), "RM-6系列")
        self.assertEqual(items(find(self.window, role="list")), [" --Base0 Slot1--"])
        wait_text(self.field("PLC状态:"), "STOP")
        # The module image was read from the second link's slot block (R3400 = 1792).
        self.assertTrue(any(line["area"] == "17" and line["addr"] == "1792"
                            for line in self.ferrum.trace("read")[reads_before:]))
        self.assertEqual((self.ferrum.connections(1), self.ferrum.connections(2)), (0, 1))

        # A script names the link instead of being asked.
        status = subprocess.run([os.path.join(BIN, "merixcfg"), "plc", "status", "--link", "2"],
                                env=self.ferrum.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(status.returncode, 0, status.stdout + status.stderr)
        self.assertIn("RM-6系列", status.stdout)
        self.assertIn("Line B", status.stdout)

    def test_cancel_leaves_everything_as_it_was(self):
        self.start_choosing(TWO_LINKS)
        shown = {caption: text(self.field(caption))
                 for caption in ("连接名称:", "PLC类型:", "通讯状态:", "PLC状态:", "数据一致:")}
        slots = items(find(self.window, role="list"))
        dialog = self.choose_again()
        pick_entry(dialog, "Line B")
        click(self.button("取消", dialog))
        wait_until(chooser_gone, "the chooser to close")
        wait_text(self.field("数据传输状态:"), "--待操作--")
        for caption, value in shown.items():
            self.assertEqual(text(self.field(caption)), value, caption)
        self.assertEqual(items(find(self.window, role="list")), slots)
        self.assertFalse(self.program.has_window("应用程序运行模式"))
        self.assertEqual((self.ferrum.connections(1), self.ferrum.connections(2)), (1, 0))
        # Still on line: the status keeps being read.
        polls = len(self.ferrum.trace("poll"))
        wait_until(lambda: len(self.ferrum.trace("poll")) > polls, "the next poll")

    def test_an_unsupported_second_link_shows_no_slot_and_opens_the_run_mode_dialog(self):
        self.start_choosing(UNSUPPORTED_SECOND)
        self.assertEqual(text(self.field("PLC类型:")), "PA系列")
        dialog = self.choose_again()
        pick_entry(dialog, "Line C")
        click(self.button("确定", dialog))
        run_mode = self.run_mode_dialog()
        self.assertEqual(text(self.field("通讯状态:")), "连接错误...")
        self.assertEqual(items(find(self.window, role="list")), [],
                         "no slot of the first link's family")
        self.assertNotEqual(text(self.field("PLC类型:")), "PA系列")
        # Nothing of the first family was read from the unsupported PLC's memory.
        self.assertFalse(any(line["area"] == "17" and line["conn"] == self.last_connection()
                             for line in self.ferrum.trace("read")))
        click(self.button("确定", run_mode))
        wait_until(lambda: not self.program.has_window("应用程序运行模式"),
                   "the run-mode dialog to close")

    def last_connection(self):
        return max((line["conn"] for line in self.ferrum.trace()), key=int)


if __name__ == "__main__":
    unittest.main(verbosity=2)
