"""Z4-MERIX end to end: the real program on a virtual display against a real ferrum on a private
endpoint, read and driven over the accessibility bus by its captions, as a user with a screen
reader would."""

import os
import re
import shutil
import tempfile
import unittest

import pyatspi

from atspi_driver import (TIMEOUT, Program, children, click, enabled, find, find_all, focus,
                          items, pick, press_keys, select_item, set_text, showing, text,
                          top_windows, wait_enabled, wait_text, wait_until)
from config_files import plain_input_a
from ferrum_server import Ferrum, unused_endpoint

BIN = os.environ["MERIX_BIN"]
MAIN = "MERIX Config"
RUN_MODE = "应用程序运行模式"
PLC_BUTTONS = ("刷新信息", "写入PLC", "从PLC读出")
NO_MODULE = "[link PLC1]\ntype = 90\nmodules = none\n"
TWO_MODULES = "[link PLC1]\ntype = 90\nmodules = 0, 1\n"
TWO_MODULES_STOPPED = TWO_MODULES + "mode = TERM STOP\n"
IMAGE_WORDS = 128


def find_all_showing(program, shows):
    """The program's shown windows that hold a control showing `shows`."""
    return [w for w in top_windows(program.app) if showing(w) and find_all(w, shows=shows)]


def answer_yes(box):
    """Presses the Yes button of a question box ("是(Y)" in Chinese, "Yes" in English)."""
    click(find(box, role="push button", name=lambda name: name.startswith(("是", "Yes"))))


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

    def close_window(self):
        """Closes the main window as its close box does; the program ends cleanly."""
        self.program.close(MAIN)
        self.assertEqual(self.program.wait_exit(), 0)

    def answer_box(self, fragment, timeout=None):
        """Waits for the message box whose text holds `fragment` and closes it with its OK
        button; returns the box's text."""
        shows = lambda shown: fragment in (shown or "")  # noqa: E731

        def box_showing():
            # The status line may hold the same text: the box is the window with an OK button.
            return next((w for w in find_all_showing(self.program, shows)
                         if find_all(w, role="push button", name="确定")), None)

        box = wait_until(box_showing, f"a message box with {fragment!r}", timeout)
        shown = text(find_all(box, shows=shows)[0])
        click(self.button("确定", box))
        wait_until(lambda: not box_showing(), f"the box with {fragment!r} to close")
        return shown

    def run_mode_dialog(self):
        return self.program.window(RUN_MODE)

    def temporary_folder(self):
        folder = tempfile.mkdtemp(prefix="merix-e2e-files-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def file_operation(self, command, path, outcome):
        """文件操作, then COMMAND with PATH in the file dialog; waits for the status OUTCOME and
        closes the dialog again."""
        click(self.button("文件操作"))
        dialog = self.program.window("文件操作")
        click(self.button(command, dialog))
        self.program.choose_file(path)
        wait_text(find(dialog, shows=outcome), outcome)
        self.program.close("文件操作")
        wait_until(lambda: not self.program.has_window("文件操作"), "the file dialog to close")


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
        self.close_window()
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

    def test_the_clickable_labels_offer_a_press_action(self):
        # A screen reader lists the labels' actions and presses them as a click would.
        for caption in ("通讯状态:", "数据一致:"):
            label = self.field(caption)
            actions = label.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            self.assertIn("Press", names, caption)
            self.assertTrue(label.getState().contains(pyatspi.STATE_FOCUSABLE), caption)
        state = self.field("通讯状态:")
        click(state)  # closes the connection
        wait_until(lambda: text(state) != "连接", "the connection to close")

    def test_about_is_in_the_context_menu_and_f1_opens_the_guide(self):
        def from_right_click():
            # The menu itself is a popup, which Qt keeps off the accessibility bus: its mnemonic.
            width, height = self.window.queryComponent().getSize()
            pick(self.window, button=3, at=(10, height - 10))
            press_keys("a")

        def from_keyboard():
            self.program.activate(MAIN)
            press_keys("shift+F10")
            press_keys("a")

        for open_about in (from_right_click, from_keyboard):
            open_about()
            about = self.program.window("关于Y-MERIX")
            find(about, shows="Z4-MERIX V1.0.0.6")
            click(self.button("确定", about))
            wait_until(lambda: not self.program.has_window("关于Y-MERIX"), "the About box to close")

        self.program.activate(MAIN)
        press_keys("F1")
        guide = self.program.window("Z4-MERIX 用户指南")
        click(self.button("关闭", guide))
        wait_until(lambda: not self.program.has_window("Z4-MERIX 用户指南"), "the guide to close")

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
        self.close_window()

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


class FilesTest(MainWindowCase):

    def setUp(self):
        self.start()
        self.wait_online()
        self.folder = self.temporary_folder()

    def test_saves_both_formats_and_refuses_another_extension(self):
        binary, text_file = (os.path.join(self.folder, name) for name in ("a.cfg", "a.txt"))
        self.file_operation("保存配置...", binary, "保存参数成功...")
        with open(binary, "rb") as file:
            content = file.read()
        self.assertEqual(len(content), 384)
        self.assertIn(b"Y-MERIX", content)
        self.file_operation("保存配置...", text_file, "保存参数成功...")
        with open(text_file, "rb") as file:
            self.assertIn(b"****ORB****", file.read())

        # Another extension is refused, and an existing file of that name stays as it was.
        other = os.path.join(self.folder, "notes.doc")
        with open(other, "wb") as file:
            file.write(b"kept")
        click(self.button("文件操作"))
        dialog = self.program.window("文件操作")
        click(self.button("保存配置...", dialog))
        self.program.choose_file(other)
        # The toolkit's own question speaks the interface's language (Chinese here).
        answer_yes(self.program.window_showing(lambda shown: "已存在" in shown))
        find(dialog, shows="文件类型不支持...")
        self.program.close("文件操作")
        with open(other, "rb") as file:
            self.assertEqual(file.read(), b"kept")
        self.close_window()

    def test_loading_on_line_shows_the_functions_and_the_true_consistency(self):
        self.file_operation("配置读取...", plain_input_a(self.folder), "读取操作成功...")
        wait_text(self.field("IN:0"), "普通输入")
        wait_text(self.field("数据一致:"), "不同")

        click(self.button("写入PLC"))
        wait_text(self.field("数据传输状态:"), "下载成功!")
        wait_text(self.field("数据一致:"), "相同")


class UndoTest(MainWindowCase):

    def test_keys_undo_and_redo_a_load_and_the_journal_lists_it(self):
        self.start()
        self.wait_online()
        self.file_operation("配置读取...", plain_input_a(self.temporary_folder()),
                            "读取操作成功...")
        wait_text(self.field("IN:0"), "普通输入")
        wait_text(self.field("数据一致:"), "不同")

        self.program.activate(MAIN)
        press_keys("ctrl+z")
        wait_text(self.field("IN:0"), "未 分 配")
        wait_text(self.field("数据一致:"), "相同")

        # The journal (context menu, by its mnemonic) lists the load, marked undone.
        press_keys("shift+F10", "j")
        journal = self.program.window("修改记录")
        find(journal, shows="装入文件")
        find(journal, shows="已撤销")
        find(journal, shows=lambda shown: (shown or "").startswith("IN:0 未 分 配 → 普通输入"))
        click(self.button("关闭", journal))
        wait_until(lambda: not self.program.has_window("修改记录"), "the journal to close")

        self.program.activate(MAIN)
        press_keys("ctrl+shift+z")
        wait_text(self.field("IN:0"), "普通输入")
        wait_text(self.field("数据一致:"), "不同")


class SlotSwitchTest(MainWindowCase):

    def test_a_differing_configuration_is_saved_before_the_other_slot_is_read(self):
        self.start(TWO_MODULES)
        self.wait_online()
        slots = find(self.window, role="list")
        self.assertEqual(items(slots), [" --Base0 Slot0--", " --Base0 Slot1--"])
        folder = self.temporary_folder()
        self.file_operation("配置读取...", plain_input_a(folder), "读取操作成功...")
        wait_text(self.field("数据一致:"), "不同")

        select_item(slots, " --Base0 Slot1--")
        answer_yes(self.program.window_showing("保存当前配置吗？"))
        saved = os.path.join(folder, "slot0.cfg")
        self.program.choose_file(saved)

        wait_text(self.field("数据传输状态:"), "--待操作--")
        wait_text(self.field("数据一致:"), "相同")
        self.assertTrue(enabled(self.field("Slot 1:   R")))
        self.assertEqual(text(self.field("Slot 1:   R")), "3400")
        self.assertEqual(text(self.field("IN:0")), "未 分 配")
        with open(saved, "rb") as file:
            self.assertEqual(len(file.read()), 384)


class WriteTargetTest(MainWindowCase):
    """No path puts two modules on one block, whatever the start-address fields say."""

    def blocks(self):
        """Slot -> block start of every module, as `ferrum ctl status` reports them."""
        return {int(slot): int(address) for slot, address in
                re.findall(r"slot (\d) module at (\d+)", self.ferrum.status())}

    def assert_no_shared_block(self, step):
        blocks = sorted(self.blocks().items(), key=lambda item: item[1])
        for (slot_a, a), (slot_b, b) in zip(blocks, blocks[1:]):
            self.assertGreaterEqual(b - a, IMAGE_WORDS,
                                    f"after {step}: slots {slot_a} and {slot_b} share a block")

    def test_no_write_puts_two_modules_on_one_block(self):
        self.start(TWO_MODULES_STOPPED)
        self.wait_online()
        self.assert_no_shared_block("the start-up")
        self.assertEqual(self.blocks(), {0: 1664, 1: 1792})

        # An address inside slot 1's block, typed into slot 0's field: refused, nothing sent.
        writes = len(self.ferrum.trace("write"))
        start_address = self.field("Slot 0:   R")
        self.program.activate(MAIN)
        focus(start_address)
        set_text(start_address, "3450")
        press_keys("Tab")  # leaving the field takes the address
        click(self.button("写入PLC"))
        self.assertEqual(self.answer_box("重叠"),
                         "模块数据区 R3450~R3647 与 Slot1 的模块数据区 R3400~R3577 重叠，未写入任何数据！")
        wait_text(self.field("数据传输状态:"), lambda shown: "Slot1" in shown or shown == "--待操作--")
        self.assertEqual(len(self.ferrum.trace("write")), writes)
        self.assert_no_shared_block("the refused address")

        # Pointer words that cannot be read: the fields say so, and no write goes out.
        self.assertEqual(self.ferrum.ctl("cable", "pull")[0], 0)
        click(self.button("从PLC读出"))
        wait_text(start_address, "未读出")
        self.assertEqual(self.ferrum.ctl("cable", "restore")[0], 0)
        wait_enabled(self.button("写入PLC"))
        click(self.button("写入PLC"))
        self.answer_box("请先点击“刷新信息”")
        self.assertEqual(len(self.ferrum.trace("write")), writes)
        self.assert_no_shared_block("the write without pointer words")

        # "刷新信息" reads them; the write then goes to slot 0's own block.
        wait_enabled(self.button("刷新信息"))
        click(self.button("刷新信息"))
        wait_text(start_address, "3200")
        wait_enabled(self.button("写入PLC"))
        click(self.button("写入PLC"))
        wait_text(self.field("数据传输状态:"), "下载成功!")
        self.assertEqual(self.blocks(), {0: 1664, 1: 1792})
        self.assert_no_shared_block("the write after the refresh")


class CompareBeforeWriteTest(MainWindowCase):
    """With the user's option on, "写入PLC" shows what it changes and writes only when confirmed."""

    CAPTION = "写入PLC前的比较"

    def answer_comparison(self, button):
        """Waits for the comparison, checks that it lists the loaded change, presses BUTTON."""
        dialog = self.program.window(self.CAPTION)
        table = find(dialog, role="table", name=self.CAPTION)
        find(table, shows="普通输入")  # input A as the loaded file has it
        click(find(dialog, role="push button", name=lambda name: name.startswith(button)))
        wait_until(lambda: not self.program.has_window(self.CAPTION), "the comparison to close")

    def test_cancel_sends_nothing_and_confirm_writes(self):
        self.start_ferrum()
        # The option is the user's own: this test's configuration folder keeps it.
        self.ferrum.env["XDG_CONFIG_HOME"] = self.temporary_folder()
        self.start_program()
        self.wait_online()
        self.program.activate(MAIN)
        press_keys("shift+F10")
        press_keys("b")  # "写入前比较(&B)": the popup menu is off the bus, its mnemonic is not
        self.file_operation("配置读取...", plain_input_a(self.temporary_folder()), "读取操作成功...")
        wait_text(self.field("数据一致:"), "不同")

        writes = len(self.ferrum.trace("write"))
        click(self.button("写入PLC"))
        self.answer_comparison("取消")
        wait_text(self.field("数据传输状态:"), "写入已取消")
        self.assertEqual(len(self.ferrum.trace("write")), writes)
        self.assertEqual(text(self.field("数据一致:")), "不同")

        click(self.button("写入PLC"))
        self.answer_comparison("写入")
        wait_text(self.field("数据传输状态:"), "下载成功!")
        self.assertGreater(len(self.ferrum.trace("write")), writes)
        wait_text(self.field("数据一致:"), "相同")


class RefreshTest(MainWindowCase):

    def test_refresh_keeps_the_selected_slot_and_the_write_goes_there(self):
        self.start(TWO_MODULES_STOPPED)
        self.wait_online()
        slots = find(self.window, role="list")
        select_item(slots, " --Base0 Slot1--")
        wait_text(self.field("Slot 1:   R"), "3400")
        wait_enabled(self.field("Slot 1:   R"))
        wait_text(self.field("数据传输状态:"), "--待操作--")

        # The press acts after the button's animated click, and "写入PLC" is enabled until then:
        # wait for the refresh's scan to begin, then for its end.
        reads = len(self.ferrum.trace("read"))
        click(self.button("刷新信息"))
        wait_until(lambda: len(self.ferrum.trace("read")) > reads, "the refresh's scan")
        wait_enabled(self.button("写入PLC"))
        selected = [child.name for child in children(slots)
                    if child is not None and child.getState().contains(pyatspi.STATE_SELECTED)]
        self.assertEqual(selected, [" --Base0 Slot1--"])
        self.assertTrue(enabled(self.field("Slot 1:   R")))
        self.assertEqual(text(self.field("数据一致:")), "相同")

        writes = len(self.ferrum.trace("write"))
        click(self.button("写入PLC"))
        wait_text(self.field("数据传输状态:"), "下载成功!")
        image_writes = [int(line["addr"]) for line in self.ferrum.trace("write")[writes:]
                        if line["area"] == "17"]
        self.assertTrue(image_writes)
        for address in image_writes:
            self.assertTrue(1792 <= address < 1792 + IMAGE_WORDS, address)


class ServerMissingTest(MainWindowCase):

    def test_a_missing_server_is_named_and_connect_runs_the_start_up_again(self):
        # The program alone in a folder, with no server beside it or on the PATH.
        folder = self.temporary_folder()
        shutil.copy2(os.path.join(BIN, "Z4-MERIX"), folder)
        shutil.copytree(os.path.join(BIN, "Z4MERIX"), os.path.join(folder, "Z4MERIX"))
        endpoint = unused_endpoint()
        # A PATH of one empty folder: the package test may have put a ferrum in /usr/bin meanwhile.
        empty = self.temporary_folder()
        env = dict(os.environ, FERRUM_ENDPOINT=endpoint, PATH=empty)
        env.pop("FERRUM_STATE_DIR", None)
        self.program = Program([os.path.join(folder, "Z4-MERIX")], env=env)
        self.addCleanup(self.program.stop)
        # The box comes once the start-up has looked for the server: allow for a loaded machine.
        self.answer_box("找不到通讯服务程序 ferrum", timeout=3 * TIMEOUT)
        self.window = self.program.window(MAIN)
        self.assertEqual(text(self.field("通讯状态:")), "连接错误...")
        self.assertIn("找不到通讯服务程序", text(self.field("数据传输状态:")))
        for caption in PLC_BUTTONS:
            self.assertFalse(enabled(self.button(caption)), caption)

        # Once a server is up, "选择连接" runs the whole start-up.
        self.ferrum = Ferrum(os.path.join(BIN, "ferrum"), endpoint=endpoint)
        self.addCleanup(self.ferrum.stop)
        click(self.button("选择连接"))
        self.wait_online()
        self.assertEqual(items(find(self.window, role="list")), [" --Base0 Slot0--"])
        wait_text(self.field("数据一致:"), "相同")
        self.close_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
