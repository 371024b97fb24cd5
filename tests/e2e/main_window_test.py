"""Z4-MERIX end to end: the real program on a virtual display against a real ferrum on a private
endpoint, read and driven over the accessibility bus by its captions, as a user with a screen
reader would."""

import os
import unittest

from atspi_driver import (Program, click, enabled, find, items, select_item, text,
                          wait_enabled, wait_text, wait_until)
from ferrum_server import Ferrum

BIN = os.environ["MERIX_BIN"]
MAIN = "MERIX Config"
RUN_MODE = "应用程序运行模式"
PLC_BUTTONS = ("刷新信息", "写入PLC", "从PLC读出")
NO_MODULE = "[link PLC1]\ntype = 90\nmodules = none\n"


class MainWindowCase(unittest.TestCase):
    """A ferrum with a configuration (None: the built-in link) and the program against it."""

    def start(self, config=None):
        self.start_ferrum(config)
        self.start_program()

    def start_ferrum(self, config=None):
        self.ferrum = Ferrum(os.path.join(BIN, "ferrum"), config)
        self.addCleanup(self.ferrum.stop)

    def start_program(self):
        self.program = Program([os.path.join(BIN, "Z4-MERIX")], env=self.ferrum.env)
        self.addCleanup(self.program.stop)
        self.window = self.program.window(MAIN)

    def field(self, caption):
        """The value field or label beside `caption`."""
        return find(self.window, description=caption)

    def button(self, caption, window=None):
        return find(window or self.window, role="push button", name=caption)

    def wait_online(self):
        wait_text(self.field("通讯状态:"), "连接")
        wait_text(self.field("数据传输状态:"), "--待操作--")

    def run_mode_dialog(self):
        return self.program.window(RUN_MODE)


class StartUpTest(MainWindowCase):

    def test_connects_reads_and_shows_the_plc(self):
        self.start()
        self.wait_online()
        self.assertEqual(text(self.field("PLC类型:")), "PA系列")
        self.assertEqual(text(self.field("连接名称:")), "PLC1")
        self.assertEqual(items(find(self.window, role="list")), [" --Base0 Slot0--"])
        wait_text(self.field("数据一致:"), "相同")
        wait_text(self.field("PLC状态:"), "RUN")
        self.assertEqual(text(self.field("Slot 0:   R")), "3200")
        for caption in PLC_BUTTONS + ("选择连接", "配置IO..."):
            self.assertTrue(enabled(self.button(caption)), caption)
        # The module image was read from the slot's block (R3200 = 1664).
        self.assertTrue(any(line["area"] == "17" and line["addr"] == "1664"
                            for line in self.ferrum.trace("read")))

    def test_closing_the_window_ends_the_process_and_its_connection(self):
        self.start()
        self.wait_online()
        self.assertEqual(self.ferrum.connections(), 1)
        self.program.close(MAIN)
        self.assertEqual(self.program.wait_exit(), 0)
        wait_until(lambda: self.ferrum.connections() == 0, "the server to drop the connection")


class OnlineCommandsTest(MainWindowCase):

    def setUp(self):
        self.start()
        self.wait_online()

    def test_write_shows_success_then_waits_for_the_next_command(self):
        writes_before = len(self.ferrum.trace("write"))
        click(self.button("写入PLC"))
        status = self.field("数据传输状态:")
        wait_text(status, "下载成功!")
        wait_text(status, "--待操作--")
        self.assertGreater(len(self.ferrum.trace("write")), writes_before)
        self.assertEqual(text(self.field("数据一致:")), "相同")
        wait_enabled(self.button("写入PLC"))

    def test_pulled_cable_shows_no_response_and_disables_the_plc_buttons(self):
        self.assertEqual(self.ferrum.ctl("cable", "pull")[0], 0)
        wait_text(self.field("PLC状态:"), "无响应")
        for caption in ("刷新信息", "写入PLC", "从PLC读出"):
            wait_enabled(self.button(caption), False)
        self.assertTrue(enabled(self.button("配置IO...")))

        self.assertEqual(self.ferrum.ctl("cable", "restore")[0], 0)
        wait_text(self.field("PLC状态:"), "RUN")
        for caption in PLC_BUTTONS:
            wait_enabled(self.button(caption))


class RunModeTest(MainWindowCase):

    def test_without_a_module_ok_gives_the_offline_display(self):
        self.start(NO_MODULE)
        dialog = self.run_mode_dialog()
        self.assertEqual(text(self.field("通讯状态:")), "连接错误...")
        self.assertEqual(items(find(dialog, role="list")), ["离线模式", "重新链接"])
        click(self.button("确定", dialog))
        wait_until(lambda: not self.program.has_window(RUN_MODE), "the run-mode dialog to close")

        for caption in ("选择连接", "配置IO..."):
            wait_enabled(self.button(caption))
        for caption in PLC_BUTTONS:
            self.assertFalse(enabled(self.button(caption)), caption)
        self.assertEqual(items(find(self.window, role="list")), [])
        for caption in ("通讯状态:", "PLC状态:", "数据一致:"):
            self.assertEqual(text(self.field(caption)), "...", caption)

    def test_reconnect_runs_the_start_up_again(self):
        # A PLC that does not answer fails the start-up; the dialog offers another try.
        self.start_ferrum()
        self.ferrum.ctl("cable", "pull")
        self.start_program()
        dialog = self.run_mode_dialog()
        wait_text(self.field("通讯状态:"), "连接错误...")

        select_item(find(dialog, role="list"), "重新链接")
        find(dialog, shows="PLC与PC联通，支持上传、下载、PLC状态监视等功能……")
        self.ferrum.ctl("cable", "restore")
        click(self.button("确定", dialog))
        self.wait_online()
        self.assertEqual(items(find(self.window, role="list")), [" --Base0 Slot0--"])
        wait_text(self.field("数据一致:"), "相同")
        type_reads = [line for line in self.ferrum.trace("read")
                      if line["area"] == "21" and line["addr"] == "15"]
        self.assertEqual([line["result"] for line in type_reads][-1:], ["0"])
        self.assertGreaterEqual(len(type_reads), 2)

if __name__ == "__main__":
    unittest.main(verbosity=2)
