"""Z4-MERIX end to end, the pulse profile and PWM editors: the real program against a real ferrum,
driven over the accessibility bus and the keyboard. A value a check rejected never reaches the
PLC, and one fault shows one message box, also when the box takes the focus from the field."""

import os
import time
import unittest

from atspi_driver import (click, find, find_all, focus, press_keys, select_item, set_text,
                          showing, text, top_windows, wait_text, wait_until)
from config_files import SOURCE
from io_dialog_test import PULSE_DIALOG, PWM_DIALOG, PWM_TIME_BASE, PWM_TIMING, IoDialogCase

WIDTH_RANGE = "脉宽可选范围是[0 ~ 65535]"
START_SPEED_RANGE = "启动速度有效范围为[1 ~ 2000]!"
ENTER_AN_INTEGER = "Please enter an integer."


def segment_speed_range(shown):
    return "速度设定范围是[0 ~ 50000]" in shown


def start_values_with(folder, **entries):
    """A text configuration file in FOLDER: the start values with the entries given, each an
    entry's name as the file writes it (spaces as underscores) and its value."""
    with open(os.path.join(SOURCE, "tests/config/data/start_values.txt"), "rb") as file:
        content = file.read()
    for name, value in entries.items():
        entry = name.replace("_", " ").encode()
        if content.count(entry + b"=0;") != 1:
            raise AssertionError(f"the start values no longer hold one {entry!r}=0")
        content = content.replace(entry + b"=0;", entry + b"=%d;" % value)
    path = os.path.join(folder, "edited.txt")
    with open(path, "wb") as file:
        file.write(content)
    return path


class EditorsCase(IoDialogCase):

    def boxes(self, shows):
        return [window for window in top_windows(self.program.app)
                if showing(window) and find_all(window, shows=shows)]

    def answer_the_one_box(self, shows):
        """Waits for the box showing `shows`, presses its OK button and checks that no second
        box of the same fault follows or stays behind."""
        box = self.program.window_showing(shows)
        time.sleep(0.3)  # a second box of the same fault would be up by now
        self.assertEqual(len(self.boxes(shows)), 1, f"more than one box shows {shows!r}")
        click(find(box, role="push button", name="确定"))
        time.sleep(0.5)
        self.assertEqual(self.boxes(shows), [], f"another box shows {shows!r}")

    def open_editor(self, list_index, item, title):
        dialog = self.open_dialog()
        lists = self.function_lists(dialog)
        select_item(lists[list_index], item)
        return dialog, self.program.window(title)

    def type_and_leave(self, window_title, field, typed, key="Tab"):
        """Types `typed` into the field with the focus in it, then presses `key` there."""
        self.program.activate(window_title)
        focus(field)
        set_text(field, typed)
        press_keys(key)


class PwmEditorTest(EditorsCase):

    def test_a_rejected_width_never_comes_back_or_reaches_the_plc(self):
        dialog, pwm = self.open_editor(4, "PWM输出", PWM_DIALOG)
        width = find(pwm, description="脉宽：")
        time_base = find(pwm, description="时间单位：")

        # Leaving the field with Tab: one box, the field reset, and the value stays rejected when
        # the time base changes.
        self.type_and_leave(PWM_DIALOG, width, "70000")
        self.answer_the_one_box(WIDTH_RANGE)
        wait_text(width, "0")
        self.program.activate(PWM_DIALOG)
        focus(width)
        press_keys("shift+Tab", "Down")  # to the time base, then "51.2 μs"
        wait_text(time_base, "51.2 μs")
        self.assertEqual(text(width), "0")

        # "确定" pressed while the field still holds a text never checked: checked, not stored.
        set_text(width, "70000")
        click(self.button("确定", pwm))
        self.answer_the_one_box(WIDTH_RANGE)
        self.assertTrue(self.program.has_window(PWM_DIALOG))
        wait_text(width, "0")

        # What is committed and written is the checked width, not 70000 cut to 16 bits (0x1170).
        self.close_editor(pwm, PWM_DIALOG)
        self.close_with(dialog, "确定")
        self.write()
        self.assertEqual(self.words(PWM_TIMING[0], 2), [0, 100])
        self.assertEqual(self.words(PWM_TIME_BASE[0], 1)[0] & 0xFF, 1)

    def test_an_emptied_field_shows_one_message(self):
        dialog, pwm = self.open_editor(4, "PWM输出", PWM_DIALOG)
        width = find(pwm, description="脉宽：")
        self.type_and_leave(PWM_DIALOG, width, "")
        self.answer_the_one_box(ENTER_AN_INTEGER)
        self.assertEqual(self.boxes(WIDTH_RANGE), [])
        wait_text(width, "0")
        click(self.button("取消", pwm))
        wait_until(lambda: not self.program.has_window(PWM_DIALOG), "the PWM dialog to close")
        self.close_with(dialog, "取消")


class PulseEditorTest(EditorsCase):

    def test_enter_and_escape_on_a_bad_value_show_one_message(self):
        dialog, profile = self.open_editor(4, "脉冲输出1通道", PULSE_DIALOG)
        start = find(profile, description="启动速度：")
        for key in ("Return", "Escape"):
            self.type_and_leave(PULSE_DIALOG, start, "0", key)
            self.answer_the_one_box(START_SPEED_RANGE)
            wait_text(start, "40")
            self.assertTrue(self.program.has_window(PULSE_DIALOG))
        click(self.button("取消", profile))
        wait_until(lambda: not self.program.has_window(PULSE_DIALOG), "the profile to close")
        self.close_with(dialog, "取消")

    def test_a_segment_out_of_range_in_a_file_is_reported_once_at_opening(self):
        folder = self.temporary_folder()
        path = start_values_with(folder, A1_Speed_Set=60000)
        self.file_operation("配置读取...", path, "读取操作成功...")
        dialog = self.open_dialog()
        select_item(self.function_lists(dialog)[4], "脉冲输出1通道")
        self.answer_the_one_box(segment_speed_range)
        profile = self.program.window(PULSE_DIALOG)
        self.assertEqual(self.boxes(segment_speed_range), [])
        click(self.button("取消", profile))
        wait_until(lambda: not self.program.has_window(PULSE_DIALOG), "the profile to close")
        self.close_with(dialog, "取消")


if __name__ == "__main__":
    unittest.main(verbosity=2)
