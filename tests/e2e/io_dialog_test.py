"""Z4-MERIX end to end, the I/O assignment dialog: the real program against a real ferrum, driven
over the accessibility bus. Functions picked in the dialog reach the module's image in the PLC at
the addresses of their blocks; the consistency label follows; "取消" goes back to what the record
held when the dialog opened."""

import re
import subprocess
import time
import unittest

import pyatspi

from atspi_driver import (children, click, enabled, find, find_all, focus, pick, press_keys,
                          select_item, set_text, text, wait_enabled, wait_text, wait_until)
from config_files import plain_input_a
from main_window_test import MainWindowCase

IO_DIALOG = "IO Config"
PULSE_DIALOG = "Pluse Profiles"
PWM_DIALOG = "PWM Config"
SLOT0 = 1664  # R3200, where the module of slot 0 keeps its image
# Word offsets in the image.
OUTPUT_MODES = 5
PULSE_BLOCK = (24, 36)
PWM_TIME_BASE = (24, 36)
PWM_TIMING = (27, 39)


class IoDialogCase(MainWindowCase):

    def setUp(self):
        # The pointer may still rest where an earlier test on this display clicked, and a click
        # there waits for a motion that never comes.
        subprocess.run(["xdotool", "mousemove", "1", "1"], check=True, timeout=10)
        self.start()
        self.wait_online()
        wait_text(self.field("数据一致:"), "相同")

    def open_dialog(self):
        click(self.button("配置IO..."))
        return self.program.window(IO_DIALOG)

    def function_lists(self, dialog):
        """The eight function lists: inputs A to D, then OUT0 to OUT3 (template order)."""
        lists = [acc for acc in find_all(dialog, role="list")
                 if re.match(r"[A-D]( |$)", acc.description or "")][:8]
        self.assertEqual(len(lists), 8)
        return lists

    def close_with(self, dialog, caption):
        click(self.button(caption, dialog))
        wait_until(lambda: not self.program.has_window(IO_DIALOG), "the I/O dialog to close")

    def close_editor(self, editor, title):
        click(self.button("确定", editor))
        wait_until(lambda: not self.program.has_window(title), f"{title!r} to close")

    def words(self, offset, count):
        """Words of slot 0's image as ferrum holds them."""
        code, shown = self.ferrum.ctl("dump", "r", str(SLOT0 + offset), str(count))
        self.assertEqual(code, 0, shown)
        values = []
        for line in shown.splitlines():
            values += [int(word, 16) for word in line.split()[2:]]
        return values

    def writes_at(self, offset):
        return [line for line in self.ferrum.trace("write")
                if line["area"] == "17" and line["addr"] == str(SLOT0 + offset)]

    def transfer(self, command, outcome):
        """Runs the transfer command and waits until it is over and the buttons take input."""
        click(self.button(command))
        wait_text(self.field("数据传输状态:"), outcome)
        wait_text(self.field("数据传输状态:"), "--待操作--")
        wait_enabled(self.button("配置IO..."))
        wait_text(self.field("数据一致:"), "相同")

    def write(self):
        self.transfer("写入PLC", "下载成功!")

    def read(self):
        self.transfer("从PLC读出", "从PLC读取成功!")


class AssignmentTest(IoDialogCase):

    def test_pulse_on_out0_and_pwm_on_out2_reach_their_blocks(self):
        dialog = self.open_dialog()
        lists = self.function_lists(dialog)
        # The pick opens channel 1's profile editor on top of the dialog.
        select_item(lists[4], "脉冲输出1通道")
        profile = self.program.window(PULSE_DIALOG)
        set_text(find(profile, description="启动速度："), "120")
        set_text(find(profile, description="加速时间："), "800")
        self.close_editor(profile, PULSE_DIALOG)
        wait_until(lambda: not enabled(lists[5]), "OUT1 to be greyed beside the pulse channel")
        select_item(lists[6], "PWM输出")
        pwm = self.program.window(PWM_DIALOG)
        set_text(find(pwm, description="脉宽："), "30")
        set_text(find(pwm, description="周期："), "250")
        self.close_editor(pwm, PWM_DIALOG)
        self.assertTrue(enabled(lists[7]))
        self.close_with(dialog, "确定")
        wait_text(self.field("OUT:0"), "脉冲输出")
        wait_text(self.field("OUT:2"), "PWM输出")
        wait_text(self.field("数据一致:"), "不同")

        self.write()
        self.assertEqual([line["count"] for line in self.writes_at(OUTPUT_MODES)][-1:], ["1"])
        self.assertEqual(self.words(OUTPUT_MODES, 1), [0x0401])  # OUT0 code 1, OUT2 code 4
        # Channel 1's profile block with the values typed (digit-coded; deceleration kept at its
        # start value), channel 2's PWM time base and timing.
        self.assertEqual([line["count"] for line in self.writes_at(PULSE_BLOCK[0])][-1:], ["11"])
        pulse = self.words(PULSE_BLOCK[0], 11)
        self.assertEqual((pulse[5], pulse[6], pulse[10]), (0x800, 0x200, 0x120))
        self.assertTrue(self.writes_at(PWM_TIME_BASE[1]))
        self.assertEqual([line["count"] for line in self.writes_at(PWM_TIMING[1])][-1:], ["2"])
        self.assertEqual(self.words(PWM_TIMING[1], 2), [30, 250])

        # Read back: the same; then a changed function differs, and the dialog marks it.
        self.read()
        wait_text(self.field("OUT:0"), "脉冲输出")
        dialog = self.open_dialog()
        lists = self.function_lists(dialog)
        self.assertNotIn("不同", lists[0].description)
        select_item(lists[0], "普通输入")
        wait_until(lambda: "不同" in lists[0].description, "input A to be marked as differing")
        # In the user's words: the caption and both values, not the record's field name.
        self.assertIn("IN:0 普通输入", lists[0].description)
        self.assertNotIn("inputMode", lists[0].description)
        self.close_with(dialog, "确定")
        wait_text(self.field("IN:0"), "普通输入")
        wait_text(self.field("数据一致:"), "不同")

    def test_cancel_after_a_read_restores_what_the_plc_holds(self):
        self.read()
        dialog = self.open_dialog()
        lists = self.function_lists(dialog)
        select_item(lists[0], "双相计数通道1")
        wait_until(lambda: not enabled(lists[1]), "input B to be greyed beside quadrature A")
        select_item(lists[6], "PWM输出")
        self.close_editor(self.program.window(PWM_DIALOG), PWM_DIALOG)
        find(dialog, description="倍数选择:")  # A's panel was built for the new function
        self.close_with(dialog, "取消")
        wait_text(self.field("IN:0"), "未 分 配")
        wait_text(self.field("OUT:2"), "未 分 配")
        wait_text(self.field("数据一致:"), "相同")

    def test_cancel_after_a_transfer_keeps_what_the_record_held_at_opening(self):
        # The start-up read was a transfer; a file loaded since and a PWM setting kept with the
        # close box of an earlier opening are the record the next opening starts from.
        self.file_operation("配置读取...", plain_input_a(self.temporary_folder()),
                            "读取操作成功...")
        wait_text(self.field("IN:0"), "普通输入")
        dialog = self.open_dialog()
        select_item(self.function_lists(dialog)[6], "PWM输出")
        pwm = self.program.window(PWM_DIALOG)
        set_text(find(pwm, description="脉宽："), "30")
        self.close_editor(pwm, PWM_DIALOG)
        self.program.close(IO_DIALOG)  # the close box keeps the changes
        wait_text(self.field("OUT:2"), "PWM输出")

        dialog = self.open_dialog()
        lists = self.function_lists(dialog)
        select_item(lists[0], "单相计数通道1")
        select_item(lists[6], "未 分 配")
        self.close_with(dialog, "取消")
        wait_text(self.field("IN:0"), "普通输入")
        wait_text(self.field("OUT:2"), "PWM输出")
        wait_text(self.field("数据一致:"), "不同")
        self.write()
        self.assertEqual(self.words(PWM_TIMING[1], 2), [30, 100])

    def test_controls_are_named_as_a_screen_reader_reads_them(self):
        dialog = self.open_dialog()
        names = [acc.name for acc in self.function_lists(dialog)]
        self.assertEqual(names, ["输入 A", "输入 B", "输入 C", "输入 D",
                                 "输出 A", "输出 B", "输出 C", "输出 D"])
        # A drop-down of an input panel: its caption as name, its text as value.
        select_item(self.function_lists(dialog)[0], "普通输入")
        filter_time = find(dialog, role="combo box", name="滤波时间")
        self.assertRegex(text(filter_time), r"^[0-9]+ms$")
        self.close_with(dialog, "取消")
        # On the main window: a start address edit is named by its caption, its value is its
        # text; the slot list is named by its frame.
        edit = find(self.window, role="text", description=lambda d: d.startswith("Slot 0"))
        self.assertEqual(edit.name, edit.description)
        self.assertRegex(text(edit), r"^[0-9]+$")
        find(self.window, role="list", name="装入模块")

    def test_enter_and_escape_leave_the_dialog_open(self):
        dialog = self.open_dialog()
        # The focus in input A's list: a click on the entry it has chosen already.
        first = self.function_lists(dialog)[0]
        pick(next(item for item in children(first)
                  if item is not None and item.getState().contains(pyatspi.STATE_SELECTED)))
        press_keys("Return", "Escape", "KP_Enter")
        time.sleep(0.5)  # a dialog that took the keys would be closing by now
        self.assertTrue(self.program.has_window(IO_DIALOG))
        # Enter on the focused button presses it, as Space does.
        focus(self.button("确定", dialog))
        press_keys("Return")
        wait_until(lambda: not self.program.has_window(IO_DIALOG), "OK to close the dialog")


if __name__ == "__main__":
    unittest.main(verbosity=2)
