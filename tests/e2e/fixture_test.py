"""The accessibility chain end to end, on a small Qt dialog: the client finds the program on the
accessibility bus, reads captions, values and descriptions, sees enabled states, types, presses
buttons and sees the result, and closes the window as its close box does."""

import os
import unittest

from atspi_driver import (Program, click, enabled, find, set_text, text, wait_enabled,
                          wait_text)

FIXTURE = os.path.join(os.environ["MERIX_BIN"], "atspi_fixture")
TITLE = "Accessibility Fixture"


class AccessibilityChainTest(unittest.TestCase):

    def setUp(self):
        self.program = Program([FIXTURE])
        self.addCleanup(self.program.stop)
        self.window = self.program.window(TITLE)

    def test_reads_what_a_screen_reader_says(self):
        self.assertEqual(self.program.app.name, "atspi_fixture")
        edit = find(self.window, role="text", description="连接名称:")
        self.assertEqual(text(edit), "PLC1")
        find(self.window, role="label", name="连接名称:")
        status = find(self.window, role="label", description="数据传输状态:")
        self.assertEqual(text(status), "--待操作--")
        self.assertTrue(enabled(find(self.window, role="push button", name="写入PLC")))
        self.assertFalse(enabled(find(self.window, role="push button", name="恢复默认")))

    def test_typing_and_pressing_show_their_result(self):
        edit = find(self.window, role="text", description="连接名称:")
        status = find(self.window, description="数据传输状态:")
        write = find(self.window, role="push button", name="写入PLC")
        restore = find(self.window, role="push button", name="恢复默认")

        set_text(edit, "Bench PA")
        click(write)
        wait_text(status, "下载成功! Bench PA")
        wait_enabled(write, False)
        self.assertTrue(enabled(restore))

        click(restore)
        wait_text(status, "--待操作--")
        wait_enabled(write)
        self.assertFalse(enabled(restore))

    def test_a_missing_control_fails_with_what_the_window_holds(self):
        with self.assertRaises(AssertionError) as failure:
            find(self.window, role="push button", name="从PLC读出", timeout=0.5)
        self.assertIn("写入PLC", str(failure.exception))

    def test_the_close_box_ends_the_program(self):
        self.program.close(TITLE)
        self.assertEqual(self.program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
