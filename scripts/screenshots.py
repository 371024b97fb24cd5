"""Screenshots of Z4-MERIX for the user guide, taken on the virtual display of with-display.sh
against the bundled simulator (a ferrum on a private endpoint), reaching every dialog as a user
does: through its buttons and keys, the window's context menu, the consistency label and the run-mode
dialog of a start-up that finds no module. Run by scripts/screenshots.sh."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from atspi_driver import (Program, Timeout, activate_window, children,  # noqa: E402
                          click, close_window, find, find_all, focus, pick, press_keys, role_name,
                          select_item, set_text, showing, text, top_windows, wait_text,
                          wait_until, window_id)
from config_files import SOURCE, plain_input_a  # noqa: E402
from ferrum_server import Ferrum, unused_endpoint  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402
import pyatspi  # noqa: E402

MAIN = "MERIX Config"
NO_MODULE = "[link PLC1]\ntype = 90\nmodules = none\n"
THREE_LINKS = ("[link Line A]\ntype = 90\n[link Line B]\ntype = 87\nmodules = 1\nmode = STOP\n"
               "[link Line C]\ntype = 124\n")


class Shooter:

    def __init__(self, folder):
        self.folder = folder
        self.taken, self.skipped = [], []

    def shoot(self, program, title, name):
        """Saves the window titled `title` as NAME.png, once it has painted."""
        time.sleep(0.7)  # let the window finish painting (fonts, pictures, the first status)
        path = os.path.join(self.folder, f"{name}.png")
        subprocess.run(["import", "-window", str(window_id(title, program.pid)), "-strip", path],
                       check=True, timeout=30)
        self.taken.append(path)
        print(f"  {path}")

    def shoot_with_popups(self, program, title, name):
        """Saves the window titled `title` together with the popups (menus) it shows now."""
        time.sleep(0.7)
        screen = xdisplay.Display()
        try:
            main = screen.create_resource_object("window", window_id(title, program.pid))
            boxes = [absolute_box(main)] + [absolute_box(w) for w in popups(screen, program.pid)]
        finally:
            screen.close()
        self.shoot_boxes(boxes, name)

    def shoot_program(self, program, name):
        """Saves every shown top-level window of the program at once (a window with the message
        box on top of it, which carries the same title) as NAME.png."""
        time.sleep(0.7)
        screen = xdisplay.Display()
        try:
            boxes = [absolute_box(w) for w in mapped_windows(screen, program.pid)]
        finally:
            screen.close()
        self.shoot_boxes(boxes, name)

    def shoot_boxes(self, boxes, name):
        """Saves the part of the screen that holds every box (left, top, right, bottom)."""
        left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
        right, bottom = max(b[2] for b in boxes), max(b[3] for b in boxes)
        path = os.path.join(self.folder, f"{name}.png")
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{right - left}x{bottom - top}+{left}+{top}", "+repage", "-strip", path],
                       check=True, timeout=30)
        self.taken.append(path)
        print(f"  {path}")

    def shoot_window(self, title, name):
        """Saves the shown top-level window titled `title`, of whichever program, as NAME.png."""
        time.sleep(0.7)
        path = os.path.join(self.folder, f"{name}.png")
        subprocess.run(["import", "-window", str(window_id(title)), "-strip", path], check=True,
                       timeout=30)
        self.taken.append(path)
        print(f"  {path}")

    def skip(self, name, why):
        self.skipped.append(name)
        print(f"  skipped {name}: {why}")


def absolute_box(window):
    geometry = window.get_geometry()
    return geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height


def popups(screen, pid):
    """The mapped override-redirect windows (menus, tool tips) of process `pid`."""
    net_pid = screen.intern_atom("_NET_WM_PID")
    found = []
    for window in screen.screen().root.query_tree().children:
        attributes = window.get_attributes()
        if attributes.map_state != X.IsViewable or not attributes.override_redirect:
            continue
        owner = window.get_full_property(net_pid, X.AnyPropertyType)
        if owner is not None and owner.value[0] == pid:
            found.append(window)
    return found


def mapped_windows(screen, pid):
    """The mapped top-level windows of process `pid`, menus and boxes included."""
    net_pid = screen.intern_atom("_NET_WM_PID")
    found = []
    for window in screen.screen().root.query_tree().children:
        if window.get_attributes().map_state != X.IsViewable:
            continue
        owner = window.get_full_property(net_pid, X.AnyPropertyType)
        if owner is not None and owner.value[0] == pid:
            found.append(window)
    return found


def box_showing(program, fragment):
    """The program's shown message box whose text holds `fragment`."""
    shows = lambda shown: fragment in (shown or "")  # noqa: E731
    return wait_until(lambda: next((w for w in top_windows(program.app) if showing(w)
                                    and find_all(w, shows=shows)
                                    and find_all(w, role="push button", name="确定")), None),
                      f"a box with {fragment!r}")


def shown_titles(program):
    return {w.name for w in top_windows(program.app) if showing(w)}


def open_dialog(program, opener):
    """Runs `opener` and returns the accessible and title of the window that it opens."""
    before = shown_titles(program)
    opener()
    title = wait_until(lambda: next(iter(shown_titles(program) - before), None),
                       "a dialog to open")
    return program.window(title), title


def close_dialog(program, dialog, title):
    for caption in ("确定", "取消", "OK", "Cancel", "Close"):
        buttons = find_all(dialog, role="push button", name=caption)
        if buttons:
            click(buttons[0])
            break
    else:
        program.close(title)
    wait_until(lambda: title not in shown_titles(program), f"{title!r} to close")


def online_shots(shooter, bin_folder):
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"))
    # A history of this run only, so that the history's picture shows what the pictures did.
    state = tempfile.mkdtemp(prefix="merix-screenshots-state-")
    program = Program([os.path.join(bin_folder, "Z4-MERIX")],
                      env=dict(ferrum.env, XDG_STATE_HOME=state))
    try:
        window = program.window(MAIN)
        wait_text(find(window, description="通讯状态:"), "连接")
        wait_text(find(window, description="数据传输状态:"), "--待操作--")
        wait_text(find(window, description="数据一致:"), "相同")
        shooter.shoot(program, MAIN, "main-window")

        # About: the window's context menu (the platform has no system menu here).
        try:
            width, height = window.queryComponent().getSize()
            pick(window, button=3, at=(width // 2, height - 60))
            shooter.shoot_with_popups(program, MAIN, "context-menu")
            # The menu is a popup, which Qt keeps off the accessibility bus: its mnemonic.
            dialog, title = open_dialog(program, lambda: press_keys("a"))
            shooter.shoot(program, title, "about")
            close_dialog(program, dialog, title)
        except (Timeout, AssertionError) as error:
            shooter.skip("about", error)

        for caption, name in (("文件操作", "file-operations"), ("配置IO...", "io-dialog")):
            try:
                dialog, title = open_dialog(program, lambda: click(
                    find(window, role="push button", name=caption)))
                shooter.shoot(program, title, name)
                close_dialog(program, dialog, title)
            except (Timeout, AssertionError) as error:
                shooter.skip(name, error)
        for shots, name in ((io_panel_shots, "io-dialog panels"),
                            (differences_shot, "differences"),
                            (journal_shot, "journal"),
                            (commissioning_shots, "file comparison, recent files, write progress"),
                            (history_shot, "history"),
                            (pulse_shots, "pulse profile and PWM")):
            try:
                shots(shooter, program, window)
            except (Timeout, AssertionError) as error:
                shooter.skip(name, error)
        program.close(MAIN)
        program.wait_exit()
    finally:
        program.stop()
        ferrum.stop()
        shutil.rmtree(state, ignore_errors=True)


# The I/O dialog with the panel of every input function that has one: counters (single-phase
# and quadrature) and plain inputs. The second set differs from the PLC, so the changed fields
# show their marker. "取消" leaves the PLC's configuration on screen for the shots after these.
IO_PANEL_SETS = (
    ("io-dialog-counters", (("A", "双相计数通道1"), ("C", "单相计数通道3"), ("D", "普通输入"))),
    ("io-dialog-plain-inputs",
     (("A", "单相计数通道1"), ("B", "普通输入"), ("C", "普通输入"), ("D", "计数器复位输入"))),
)


def io_panel_shots(shooter, program, window):
    for name, picks in IO_PANEL_SETS:
        dialog, title = open_dialog(program, lambda: click(
            find(window, role="push button", name="配置IO...")))
        inputs = [acc for acc in find_all(dialog, role="list")
                  if (acc.description or "")[:1] in "ABCD"][:4]
        for letter, item in picks:
            select_item(inputs["ABCD".index(letter)], item)
        shooter.shoot(program, title, name)
        click(find(dialog, role="push button", name="取消"))
        wait_until(lambda: title not in shown_titles(program), f"{title!r} to close")


def load_configuration(program, window, path):
    """Loads the configuration file `path` through the file operation dialog, as a user does."""
    click(find(window, role="push button", name="文件操作"))
    dialog = program.window("文件操作")
    click(find(dialog, role="push button", name="配置读取..."))
    program.choose_file(path)
    find(dialog, shows="读取操作成功...")
    program.close("文件操作")


def differences_shot(shooter, program, window):
    """Loads a configuration that differs from the PLC's and opens the list of differences."""
    folder = tempfile.mkdtemp(prefix="merix-screenshots-")
    try:
        load_configuration(program, window, plain_input_a(folder))
        consistency = find(window, description="数据一致:")
        wait_text(consistency, "不同")
        shooter.shoot(program, MAIN, "main-window-differs")
        listing, title = open_dialog(program, lambda: pick(consistency))
        shooter.shoot(program, title, "differences")
        close_dialog(program, listing, title)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def journal_shot(shooter, program, window):
    """After the load of differences_shot: "恢复默认", undone with Ctrl+Z, and the change journal
    that lists both steps (the record on screen is the loaded one again)."""
    click(find(window, role="push button", name="恢复默认"))
    box = program.window_showing("所以配置恢复到初始值吗？")
    click(find(box, role="push button", name=lambda name: name.startswith(("是", "Yes"))))
    wait_text(find(window, description="IN:0"), "未 分 配")
    program.activate(MAIN)
    press_keys("ctrl+z")
    wait_text(find(window, description="IN:0"), "普通输入")
    journal, title = open_dialog(program, lambda: press_keys("shift+F10", "j"))
    shooter.shoot(program, title, "journal")
    close_dialog(program, journal, title)


def history_shot(shooter, program, window):
    """The reads at start-up and the write of commissioning_shots, in the window's history."""
    history, title = open_dialog(program, lambda: press_keys("shift+F10", "y"))
    shooter.shoot(program, title, "history")
    close_dialog(program, history, title)


def commissioning_shots(shooter, program, window):
    """After a load: the open dialog with its recent files dropped down, the comparison with
    another file, and a write with its round trips counted at the foot of the status line."""
    folder = tempfile.mkdtemp(prefix="merix-screenshots-")
    try:
        click(find(window, role="push button", name="文件操作"))
        files = program.window("文件操作")
        # A save and a load make two recent files. Each file is chosen from a dialog that opens
        # in another folder, as its type is not the one the dialog starts on.
        places = [os.path.join(folder, place) for place in ("saved", "loaded", "other")]
        for place in places:
            os.makedirs(place)
        loaded, other = plain_input_a(places[1]), pulse_sample(places[2])
        click(find(files, role="push button", name="保存配置..."))
        program.choose_file(os.path.join(places[0], "压机1.cfg"))
        find(files, shows="保存参数成功...")
        click(find(files, role="push button", name="配置读取..."))
        program.choose_file(loaded)
        find(files, shows="读取操作成功...")
        chooser, title = open_dialog(program, lambda: click(
            find(files, role="push button", name="配置读取...")))
        recent = find(chooser, role="combo box", name=lambda name: "最近" in (name or ""))
        pick(recent)
        shooter.shoot_with_popups(program, title, "recent-files")
        press_keys("Escape")
        close_dialog(program, chooser, title)

        click(find(files, role="push button", name="与文件比较..."))
        program.choose_file(other)
        title = "与文件中的配置不同的参数"
        listing = program.window(title)
        shooter.shoot(program, title, "file-differences")
        close_dialog(program, listing, title)
        find(files, shows="与文件不同...")
        program.close("文件操作")

        click(find(window, role="push button", name="写入PLC"))
        wait_text(find(window, description="数据传输状态:"), "下载成功!")
        shooter.shoot(program, MAIN, "write-progress")
        wait_text(find(window, description="数据传输状态:"), "--待操作--")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# A configuration whose channel 1 has something to show: a profile long enough to reach its
# speed, four segments, OUT0 the pulse output. Entries of the text format by number.
PULSE_SAMPLE = {5: 1, 9: 100, 11: 20000, 12: 50, 13: 50, 14: 10000, 15: 200000, 26: 3,
                59: 1000, 60: 3000, 61: 5000, 62: 2000, 75: 5000, 76: 8000, 77: 12000, 78: 4000}
PULSE_RUN_MODES = (("自动运行", "pulse-profile-auto-run"),
                   ("外部中断信号定位,指定移动量", "pulse-profile-interrupt"),
                   ("多段定位", "pulse-profile-multi-segment"),
                   ("速度控制", "pulse-profile-speed-control"))
PULSE_DIALOG, PWM_DIALOG = "Pluse Profiles", "PWM Config"


def pulse_sample(folder):
    with open(os.path.join(SOURCE, "tests/config/data/start_values.txt"), "rb") as file:
        lines = file.read().split(b"\r\n")
    for index, line in enumerate(lines):
        number = line[3:6]
        if line.startswith(b"*--") and number.isdigit() and int(number) in PULSE_SAMPLE:
            key, _ = line.rsplit(b"=", 1)
            lines[index] = key + b"=%d;" % PULSE_SAMPLE[int(number)]
    path = os.path.join(folder, "pulse-channel-1.txt")
    with open(path, "wb") as file:
        file.write(b"\r\n".join(lines))
    return path


def cancel(program, dialog, title, caption="取消"):
    click(find(dialog, role="push button", name=caption))
    wait_until(lambda: title not in shown_titles(program), f"{title!r} to close")


def pulse_shots(shooter, program, window):
    """Loads the pulse sample, picks the pulse output for OUT0 in the I/O dialog and photographs
    the pulse profile dialog in each run mode, then the PWM dialog that a PWM pick for OUT2
    opens. "取消" everywhere: the sample stays on screen, the dialogs store nothing."""
    folder = tempfile.mkdtemp(prefix="merix-screenshots-")
    try:
        load_configuration(program, window, pulse_sample(folder))

        io_dialog, io_title = open_dialog(program, lambda: click(
            find(window, role="push button", name="配置IO...")))
        outputs = [acc for acc in find_all(io_dialog, role="list")
                   if (acc.description or "")[:1] in "ABCD"][4:8]
        select_item(outputs[0], "脉冲输出1通道")
        dialog = program.window(PULSE_DIALOG)
        for item, name in PULSE_RUN_MODES:
            select_item(find(dialog, role="list", description="运行模式"), item)
            shooter.shoot(program, PULSE_DIALOG, name)
        cancel(program, dialog, PULSE_DIALOG)

        select_item(outputs[2], "PWM输出")
        dialog = program.window(PWM_DIALOG)
        shooter.shoot(program, PWM_DIALOG, "pwm")
        cancel(program, dialog, PWM_DIALOG)
        cancel(program, io_dialog, io_title)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def offline_shots(shooter, bin_folder):
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"), NO_MODULE)
    program = Program([os.path.join(bin_folder, "Z4-MERIX")], env=ferrum.env)
    try:
        window = program.window(MAIN)
        try:
            dialog = program.window("应用程序运行模式")
        except Timeout as error:
            shooter.skip("run-mode", error)
            return
        shooter.shoot(program, "应用程序运行模式", "run-mode")
        click(find(dialog, role="push button", name="确定"))
        wait_text(find(window, description="通讯状态:"), "...")
        shooter.shoot(program, MAIN, "main-window-offline")
        program.close(MAIN)
        program.wait_exit()
    finally:
        program.stop()
        ferrum.stop()


def refusal_shots(shooter, bin_folder):
    """A start address on another slot's block, refused before anything is written."""
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"),
                    "[link PLC1]\ntype = 90\nmodules = 0, 1\nmode = TERM STOP\n")
    program = Program([os.path.join(bin_folder, "Z4-MERIX")], env=ferrum.env)
    try:
        window = program.window(MAIN)
        wait_text(find(window, description="数据传输状态:"), "--待操作--")
        edit = find(window, description="Slot 0:   R")
        activate_window(MAIN, program.pid)
        focus(edit)
        set_text(edit, "3450")
        press_keys("Tab")
        click(find(window, role="push button", name="写入PLC"))
        box = box_showing(program, "重叠")
        shooter.shoot_program(program, "start-address-overlap")
        click(find(box, role="push button", name="确定"))
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError, subprocess.CalledProcessError) as error:
        shooter.skip("start-address-overlap", error)
    finally:
        program.stop()
        ferrum.stop()


def write_check_shot(shooter, bin_folder):
    """The comparison before a write, turned on from the context menu in a configuration folder
    of its own (the user's option stays as it was), with a loaded file's change listed."""
    folder = tempfile.mkdtemp(prefix="merix-write-check-")
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"))
    program = None
    try:
        env = dict(ferrum.env, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        program = Program([os.path.join(bin_folder, "Z4-MERIX")], env=env)
        window = program.window(MAIN)
        wait_text(find(window, description="数据传输状态:"), "--待操作--")
        activate_window(MAIN, program.pid)
        press_keys("shift+F10")
        press_keys("b")  # "写入前比较(&B)"
        click(find(window, role="push button", name="文件操作"))
        dialog = program.window("文件操作")
        click(find(dialog, role="push button", name="配置读取..."))
        program.choose_file(plain_input_a(folder))
        find(dialog, shows="读取操作成功...")
        program.close("文件操作")
        wait_text(find(window, description="数据一致:"), "不同")
        click(find(window, role="push button", name="写入PLC"))
        check = program.window("写入PLC前的比较")
        shooter.shoot(program, "写入PLC前的比较", "write-check")
        click(find(check, role="push button", name=lambda name: name.startswith("取消")))
        wait_text(find(window, description="数据传输状态:"), "写入已取消")
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError, subprocess.CalledProcessError) as error:
        shooter.skip("write-check", error)
    finally:
        if program:
            program.stop()
        ferrum.stop()
        shutil.rmtree(folder, ignore_errors=True)


def server_missing_shot(shooter, bin_folder):
    """A start-up that finds no server program: the box says so."""
    folder = tempfile.mkdtemp(prefix="merix-alone-")
    program = None
    try:
        shutil.copy2(os.path.join(bin_folder, "Z4-MERIX"), folder)
        shutil.copytree(os.path.join(bin_folder, "Z4MERIX"), os.path.join(folder, "Z4MERIX"))
        env = dict(os.environ, FERRUM_ENDPOINT=unused_endpoint(), PATH="/usr/bin:/bin")
        program = Program([os.path.join(folder, "Z4-MERIX")], env=env)
        box = box_showing(program, "找不到通讯服务程序")
        shooter.shoot_program(program, "server-not-found")
        click(find(box, role="push button", name="确定"))
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError, subprocess.CalledProcessError) as error:
        shooter.skip("server-not-found", error)
    finally:
        if program:
            program.stop()
        shutil.rmtree(folder, ignore_errors=True)


def chooser_shot(shooter, bin_folder):
    """The server's link chooser, which a start-up with several links shows."""
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"), THREE_LINKS)
    program = None
    try:
        ferrum.ctl("--link", "3", "cable", "pull")
        program = Program([os.path.join(bin_folder, "Z4-MERIX")], env=ferrum.env)
        window_id("选择连接")  # waits until it shows
        shooter.shoot_window("选择连接", "link-chooser")
        close_window("选择连接")  # cancelled: the start-up offers the run-mode dialog
        click(find(program.window("应用程序运行模式"), role="push button", name="确定"))
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError, subprocess.CalledProcessError) as error:
        shooter.skip("link-chooser", error)
    finally:
        if program:
            program.stop()
        ferrum.stop()


def user_settings(language_tag):
    """A configuration folder holding the user's own settings file, as a user writes it to choose
    the language without root: $XDG_CONFIG_HOME/z4-merix/Z4MERIX.ini."""
    folder = tempfile.mkdtemp(prefix="merix-config-")
    os.makedirs(os.path.join(folder, "z4-merix"))
    with open(os.path.join(folder, "z4-merix", "Z4MERIX.ini"), "w", encoding="ascii") as file:
        file.write(f"[Z4MERIX]\nLanguage Type={language_tag}\n")
    return folder


def english_shots(shooter, bin_folder):
    """The main window, the I/O dialog and the pulse profile dialog in English, chosen by the
    user's own settings file."""
    config = user_settings(1)
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"))
    program = Program([os.path.join(bin_folder, "Z4-MERIX")],
                      env=dict(ferrum.env, XDG_CONFIG_HOME=config))
    try:
        window = program.window(MAIN)
        wait_text(find(window, description="PLC state:"), "RUN")  # connected and polled
        wait_text(find(window, description="Transfer status:"), "--Ready--")
        shooter.shoot(program, MAIN, "main-window-en")
        io_dialog, io_title = open_dialog(program, lambda: click(
            find(window, role="push button", name="I/O setup...")))
        outputs = [acc for acc in find_all(io_dialog, role="list")
                   if (acc.description or "")[:1] in "ABCD"][4:8]
        select_item(outputs[0], "Pulse output channel 1")
        dialog = program.window("Pulse Profiles")
        shooter.shoot(program, "Pulse Profiles", "pulse-profile-en")
        cancel(program, dialog, "Pulse Profiles", "Cancel")
        inputs = [acc for acc in find_all(io_dialog, role="list")
                  if (acc.description or "")[:1] in "ABCD"][:4]
        select_item(inputs[0], "Single-phase counter 1")
        shooter.shoot(program, io_title, "io-dialog-en")
        cancel(program, io_dialog, io_title, "Cancel")
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError) as error:
        shooter.skip("English windows", error)
    finally:
        program.stop()
        ferrum.stop()
        shutil.rmtree(config, ignore_errors=True)


def dark_shots(shooter, bin_folder):
    """The main window and the list of differences under a dark theme: the style Adwaita-Dark
    (package adwaita-qt6), chosen with the toolkit's -style option as a user does."""
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"))
    program = Program([os.path.join(bin_folder, "Z4-MERIX"), "-style", "Adwaita-Dark"],
                      env=ferrum.env)
    try:
        window = program.window(MAIN)
        wait_text(find(window, description="数据传输状态:"), "--待操作--")
        wait_text(find(window, description="数据一致:"), "相同")
        shooter.shoot(program, MAIN, "main-window-dark")
        folder = tempfile.mkdtemp(prefix="merix-screenshots-")
        try:
            load_configuration(program, window, plain_input_a(folder))
            wait_text(find(window, description="数据一致:"), "不同")
            shooter.shoot(program, MAIN, "main-window-dark-differs")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError) as error:
        shooter.skip("dark theme", error)
    finally:
        program.stop()
        ferrum.stop()


NAMES_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def chosen_entry(acc):
    """The entry of a list in the selected state (Qt's lists offer no Selection interface)."""
    for child in children(acc):
        if child is not None and child.getState().contains(pyatspi.STATE_SELECTED):
            return child.name
    return ""


def names_lines(acc, depth=0):
    """The controls a screen reader reaches, as it reads them: role, name, description, value."""
    lines = []
    for child in children(acc):
        if child is None or not showing(child):
            continue
        role = role_name(child)
        if role in ("filler", "panel", "separator", "scroll bar"):
            lines += names_lines(child, depth)
            continue
        if role == "frame" and not child.name:
            continue  # a frame without a title says nothing
        line = f"{'  ' * depth}{role}: {child.name!r}"
        if child.description and child.description != child.name:
            line += f"  description {child.description!r}"
        shown = chosen_entry(child) if role == "list" else text(child)
        if shown and shown != child.name:
            line += f"  value {shown!r}"
        lines.append(line)
        if role in ("list", "page tab list"):
            continue  # entries: the value says which one is chosen
        lines += names_lines(child, depth + 1)
    return lines


def names_shot(shooter, bin_folder):
    """The accessibility names of the I/O dialog with a differing field, as the bus reports them,
    rendered as text: the lists named by their frames, the differing field's description."""
    ferrum = Ferrum(os.path.join(bin_folder, "ferrum"))
    program = Program([os.path.join(bin_folder, "Z4-MERIX")], env=ferrum.env)
    try:
        window = program.window(MAIN)
        wait_text(find(window, description="数据一致:"), "相同")
        dialog, title = open_dialog(program, lambda: click(
            find(window, role="push button", name="配置IO...")))
        inputs = [acc for acc in find_all(dialog, role="list")
                  if (acc.description or "")[:1] in "ABCD"][:4]
        select_item(inputs[0], "普通输入")  # differs from the PLC's copy
        lines = [f"{title}:"] + ["  " + line for line in names_lines(dialog)]
        path = os.path.join(shooter.folder, "accessibility-names.png")
        subprocess.run(["convert", "-background", "white", "-fill", "black", "-font", NAMES_FONT,
                        "-pointsize", "12", "-border", "12", "-bordercolor", "white",
                        "label:" + "\n".join(lines).replace("%", "%%"), "-strip", path],
                       check=True, timeout=60)
        shooter.taken.append(path)
        print(f"  {path}")
        cancel(program, dialog, title)
        program.close(MAIN)
        program.wait_exit()
    except (Timeout, AssertionError, OSError, subprocess.CalledProcessError) as error:
        shooter.skip("accessibility-names", error)
    finally:
        program.stop()
        ferrum.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    shooter = Shooter(args.out)
    print("screenshots:")
    online_shots(shooter, args.bin)
    offline_shots(shooter, args.bin)
    refusal_shots(shooter, args.bin)
    write_check_shot(shooter, args.bin)
    server_missing_shot(shooter, args.bin)
    chooser_shot(shooter, args.bin)
    english_shots(shooter, args.bin)
    dark_shots(shooter, args.bin)
    names_shot(shooter, args.bin)
    print(f"{len(shooter.taken)} taken, {len(shooter.skipped)} skipped")
    return 0 if shooter.taken else 1


if __name__ == "__main__":
    sys.exit(main())
