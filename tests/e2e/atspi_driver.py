"""Drives a running program through the accessibility bus, as a screen reader or a user would.

Controls are found by what a user sees: the window title, a button's caption, a label's text,
and for value fields and edits the caption beside them (their accessible description). Every
lookup and every check waits a bounded time, so a test reads like a user's actions:

    program = Program([binary])
    window = program.window("MERIX Config")
    click(find(window, role="push button", name="写入PLC"))
    wait_text(find(window, role="label", description="数据传输状态:"), "下载成功!")

Runs on Debian's /usr/bin/python3 with pyatspi, on the session that scripts/with-display.sh sets
up (DISPLAY and the session bus with the accessibility bus on it).
"""

import os
import subprocess
import time
import warnings

import gi

# pyatspi itself still calls the interface getters that libatspi marks deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi(\.|$)")
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402
import Xlib.error  # noqa: E402
from Xlib import X, display as xdisplay, protocol  # noqa: E402

TIMEOUT = float(os.environ.get("MERIX_E2E_TIMEOUT", "10"))
_POLL = 0.05

# Read every property fresh from the program: a cached name or state could miss an update.
Atspi.get_desktop(0).set_cache_mask(Atspi.Cache.NONE)


class Timeout(AssertionError):
    pass


def wait_until(predicate, what, timeout=None):
    """Polls `predicate` until it returns something true, and returns that; fails after `timeout`."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (gi.repository.GLib.GError, RuntimeError) as error:  # the object went away meanwhile
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Timeout(f"timed out waiting for {what}{detail}")
        time.sleep(_POLL)


# --- reading ----------------------------------------------------------------------------------


def role_name(acc):
    return acc.getRoleName()


def text(acc):
    """What the control shows, as a screen reader reads its value: its text contents where it has
    them, a drop-down's chosen item, else its accessible name (labels, buttons)."""
    try:
        contents = acc.queryText()
        return contents.getText(0, contents.characterCount)
    except NotImplementedError:
        pass
    if acc.getRole() == pyatspi.ROLE_COMBO_BOX:
        for child in children(acc):
            if child is None:
                continue
            try:
                chosen = child.querySelection()
            except NotImplementedError:
                continue
            if chosen.nSelectedChildren > 0:
                return chosen.getSelectedChild(0).name
    return acc.name


def enabled(acc):
    states = acc.getState()
    return states.contains(pyatspi.STATE_ENABLED) and states.contains(pyatspi.STATE_SENSITIVE)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def describe(acc, depth=0, limit=4):
    """The subtree as indented lines (role, name, description, text), for failure messages."""
    line = f"{'  ' * depth}[{role_name(acc)}] name={acc.name!r}"
    if acc.description:
        line += f" description={acc.description!r}"
    shown = text(acc)
    if shown != acc.name:
        line += f" text={shown!r}"
    if not enabled(acc):
        line += " (disabled)"
    lines = [line]
    if depth < limit:
        for child in children(acc):
            if child is not None:
                lines.append(describe(child, depth + 1, limit))
    return "\n".join(lines)


# --- finding ----------------------------------------------------------------------------------


def _fits(value, wanted):
    return wanted(value) if callable(wanted) else value == wanted


def _matches(acc, name, role, description, shows):
    if acc is None:
        return False
    if role is not None and (role_name(acc) if isinstance(role, str) else acc.getRole()) != role:
        return False
    if name is not None and not _fits(acc.name, name):
        return False
    if description is not None and not _fits(acc.description, description):
        return False
    if shows is not None and not _fits(text(acc), shows):
        return False
    return True


def find_all(root, name=None, role=None, description=None, shows=None):
    """Every descendant of `root` (depth first, in the program's order) that matches all criteria
    given: accessible name, role (a pyatspi ROLE_ constant or its name such as "push button"),
    accessible description (the caption beside a field) and shown text. A criterion is the exact
    value or a predicate on it."""
    found = []

    def walk(acc):
        for child in children(acc):
            if child is None:
                continue
            if _matches(child, name, role, description, shows):
                found.append(child)
            walk(child)

    walk(root)
    return found


def find(root, name=None, role=None, description=None, shows=None, timeout=None):
    """The one descendant that matches; waits for it to appear and fails when none or several
    match (two matches mean the test does not say which control it means)."""
    criteria = ", ".join(
        f"{key}={value!r}"
        for key, value in
        [("name", name), ("role", role), ("description", description), ("shows", shows)]
        if value is not None)

    def unique():
        hits = find_all(root, name, role, description, shows)
        if len(hits) > 1:
            raise AssertionError(f"{len(hits)} controls match {criteria}:\n" +
                                 "\n".join(describe(hit, limit=0) for hit in hits))
        return hits[0] if hits else None

    try:
        return wait_until(unique, f"a control with {criteria}", timeout)
    except Timeout as error:
        raise Timeout(f"{error}; the window holds:\n{describe(root)}") from None


def wait_text(acc, expected, timeout=None):
    """Waits until the control shows `expected` (a string, or a predicate on the text)."""
    check = expected if callable(expected) else (lambda shown: shown == expected)

    def shows_it():
        shown = text(acc)
        return (shown,) if check(shown) else None  # a tuple, so that an empty text counts too

    try:
        return wait_until(shows_it, f"{acc.description or acc.name!r} to show {expected!r}",
                          timeout)[0]
    except Timeout as error:
        raise Timeout(f"{error}; it shows {text(acc)!r}") from None


def wait_enabled(acc, state=True, timeout=None):
    """Waits until the control is enabled (or, with state=False, disabled)."""
    word = "enabled" if state else "disabled"
    return wait_until(lambda: enabled(acc) == state, f"{acc.name!r} to be {word}", timeout)


# --- acting -----------------------------------------------------------------------------------

_PRESS_ACTIONS = ("press", "click", "activate", "toggle")


def click(acc, timeout=None):
    """Presses the control through its Action interface, as a screen reader's user does. A
    disabled button offers no action, so this waits, as a user would, until the control is
    enabled: a transfer that just ended may still be re-enabling the buttons."""
    try:
        wait_enabled(acc, timeout=timeout)
    except Timeout:
        pass  # the error below names the actions it offers
    actions = acc.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in _PRESS_ACTIONS:
        for index, action in enumerate(names):
            if action.lower() == wanted:
                if not actions.doAction(index):
                    raise AssertionError(f"{acc.name!r} refused the action {action!r}")
                return
    raise AssertionError(f"{acc.name!r} offers no press action, only {names}"
                         + ("" if enabled(acc) else " (it stayed disabled)"))


def pick(acc, button=1, at=None):
    """Clicks the control with the mouse: its middle, or the point `at` (x, y) inside it. A real
    pointer click is a user's pick, which a program may tell from a change made in code; button 3
    opens a context menu."""
    x, y, width, height = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if width <= 0 or height <= 0:
        raise AssertionError(f"{acc.name!r} is not on the screen")
    dx, dy = at if at is not None else (width // 2, height // 2)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + dx), str(y + dy), "click",
                    str(button)], check=True, timeout=10)


def press_keys(*keys):
    """Types keys (xdotool names such as "F1", "Escape") into the window that has the focus."""
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], check=True, timeout=10)


def focus(acc):
    if not acc.queryComponent().grabFocus():
        raise AssertionError(f"{acc.name or acc.description!r} did not take the focus")


def set_text(acc, value):
    """Replaces the edit's text, as a paste would."""
    if not acc.queryEditableText().setTextContents(value):
        raise AssertionError(f"{acc.description or acc.name!r} refused the text {value!r}")


def items(acc):
    """The names of a list's entries."""
    return [child.name for child in children(acc) if child is not None]


def select_item(acc, name):
    """Picks the list entry called `name` with the mouse, as a user does (Qt's lists offer no
    Selection interface over AT-SPI, and their Toggle action selects without making the entry
    current, which is what a program's pick handler sees)."""
    names = items(acc)
    if name not in names:
        raise AssertionError(f"no entry {name!r} in {names}")
    pick(find(acc, name=name))


# --- windows and programs ---------------------------------------------------------------------


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in children(desktop) if app is not None]


def application(pid, timeout=None):
    """The accessible application of process `pid`, once it is on the bus."""

    def by_pid():
        for app in applications():
            try:
                if app.get_process_id() == pid:
                    return app
            except gi.repository.GLib.GError:
                continue
        return None

    return wait_until(by_pid, f"process {pid} on the accessibility bus", timeout)


def top_windows(app):
    return [window for window in children(app) if window is not None]


def _shown_windows(screen, title, pid):
    """The mapped top-level X windows titled `title` (of process `pid` when given)."""
    atom = screen.intern_atom
    net_name, net_pid, utf8 = atom("_NET_WM_NAME"), atom("_NET_WM_PID"), atom("UTF8_STRING")
    found = []
    for window in screen.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            name = window.get_full_property(net_name, utf8)
            if name is None or name.value.decode("utf-8", "replace") != title:
                continue
            owner = window.get_full_property(net_pid, X.AnyPropertyType)
            if pid is not None and (owner is None or owner.value[0] != pid):
                continue
        except Xlib.error.BadWindow:  # gone while we looked
            continue
        found.append(window)
    return found


def window_id(title, pid=None, timeout=None):
    """The X id of the shown top-level window titled `title` (for screenshots)."""
    screen = xdisplay.Display()
    try:
        windows = wait_until(lambda: _shown_windows(screen, title, pid),
                             f"a shown window titled {title!r}", timeout)
        return windows[0].id
    finally:
        screen.close()


def activate_window(title, pid=None, timeout=None):
    """Gives the window the keyboard focus, as clicking into it does under a window manager (the
    virtual display has none), so that its keyboard shortcuts work."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window_id(title, pid, timeout))],
                   check=True, timeout=10)


def close_window(title, pid=None, timeout=None):
    """Asks the window to close as its close box does (WM_DELETE_WINDOW), without a window manager.

    Only a mapped window counts, and the request is sent again each second while the window stays
    mapped: Qt drops a close request that comes in the first instants after the window maps."""
    screen = xdisplay.Display()
    try:
        wm_protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")

        def shown():
            return _shown_windows(screen, title, pid)

        def request_close():
            for window in shown():
                event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                                     data=(32, [delete, X.CurrentTime, 0, 0, 0]))
                window.send_event(event)
            screen.flush()

        wait_until(shown, f"a shown window titled {title!r}", timeout)
        deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
        while time.monotonic() < deadline:
            request_close()
            try:
                wait_until(lambda: not shown(), "", timeout=1.0)
                return
            except Timeout:
                continue
        raise Timeout(f"the window {title!r} stays open after it was asked to close")
    finally:
        screen.close()


class Program:
    """A program the test starts, with its accessible application.

    The program's output goes to the test's own output, where ctest keeps it for a failure."""

    def __init__(self, argv, env=None, cwd=None, timeout=20):
        self.argv = list(argv)
        self.process = subprocess.Popen(self.argv, env=env, cwd=cwd)
        try:
            self.app = application(self.process.pid, timeout)
        except BaseException:
            self.stop()
            raise

    @property
    def pid(self):
        return self.process.pid

    def window(self, title, timeout=None):
        """The program's top-level window or dialog titled `title`, once it shows."""
        return wait_until(
            lambda: next((w for w in top_windows(self.app) if w.name == title and showing(w)),
                         None), f"a window titled {title!r}", timeout)

    def window_showing(self, shows, timeout=None):
        """The program's shown top-level window that holds a control showing `shows` (a text or
        a predicate): for message boxes, whose title says less than their text."""

        def holding():
            for window in top_windows(self.app):
                if showing(window) and find_all(window, shows=shows):
                    return window
            return None

        return wait_until(holding, f"a window showing {shows!r}", timeout)

    def choose_file(self, path, timeout=None):
        """Answers the open or save file dialog that shows now with `path`, as a user typing the
        name and pressing its Open or Save button."""
        # The toolkit's dialog speaks the interface language: English or Chinese.
        def file_name(name):
            return name == "File name:" or name.startswith("文件名称")

        dialog = wait_until(
            lambda: next((w for w in top_windows(self.app)
                          if showing(w) and find_all(w, role="text", name=file_name)), None),
            "a file dialog", timeout)
        set_text(find(dialog, role="text", name=file_name), path)
        buttons = [b for b in find_all(dialog, role="push button")
                   if b.name.startswith(("Save", "Open", "保存", "打开")) and enabled(b)]
        if not buttons:
            raise AssertionError(f"the file dialog offers no Save or Open:\n{describe(dialog)}")
        click(buttons[0])

    def has_window(self, title):
        return any(w.name == title and showing(w) for w in top_windows(self.app))

    def activate(self, title):
        activate_window(title, self.pid)

    def close(self, title):
        close_window(title, self.pid)

    def wait_exit(self, timeout=None):
        """The exit status, once the process has ended by itself."""
        limit = TIMEOUT if timeout is None else timeout
        try:
            return self.process.wait(limit)
        except subprocess.TimeoutExpired:
            raise Timeout(f"{self.argv[0]} still runs {limit}s after it was asked to end") from None

    def stop(self):
        """Ends the program if it still runs (teardown)."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
