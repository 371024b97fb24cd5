"""The X server as a user's eyes and hands, for measuring a program from outside: when the screen
changes (the DAMAGE extension on the root window, every rectangle drawn), and clicks and keys as
the real input devices make them (XTEST). Without a window manager, as on the benchmark's Xvfb."""

import select
import time

from Xlib import X, XK, display as xdisplay, protocol
from Xlib.ext import damage


class Screen:

    def __init__(self):
        self.display = xdisplay.Display()
        if not self.display.has_extension("DAMAGE") or not self.display.has_extension("XTEST"):
            raise RuntimeError("the X server lacks DAMAGE or XTEST")
        self.display.damage_query_version()
        self.root = self.display.screen().root
        self.damage = self.root.damage_create(damage.DamageReportRawRectangles)
        self.display.sync()
        self.wm_protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.wm_delete = self.display.intern_atom("WM_DELETE_WINDOW")
        self.drain()

    def close(self):
        self.display.close()

    def _events(self, timeout):
        """The damage events that arrive within `timeout` s, each as (monotonic time, rect)."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                # By name: the display's extension loader makes its own copy of the class.
                if type(event).__name__ == "DamageNotify":
                    yield time.monotonic(), event.area
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.display.fileno()], [], [], left)
            # Reading the socket is what fills the queue.
            self.display.pending_events()

    def drain(self):
        """Forgets every change reported so far."""
        self.display.sync()
        for _ in self._events(0):
            pass

    def first_change(self, timeout=30):
        """The time of the next change of the screen, None when none comes."""
        for at, _ in self._events(timeout):
            return at
        return None

    def settled(self, quiet=0.3, limit=10):
        """Waits until the screen has not changed for `quiet` s; the time of its last change
        (None when nothing changed)."""
        last = None
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            changed = False
            for at, _ in self._events(quiet):
                last, changed = at, True
                break
            if not changed:
                return last
        raise RuntimeError(f"the screen did not settle within {limit} s")

    # --- windows

    def window(self, title, timeout=10):
        """The shown top-level window with that title (its own name or _NET_WM_NAME)."""
        net_name = self.display.intern_atom("_NET_WM_NAME")
        utf8 = self.display.intern_atom("UTF8_STRING")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for child in self.root.query_tree().children:
                try:
                    if child.get_attributes().map_state != X.IsViewable:
                        continue
                    name = child.get_full_property(net_name, utf8)
                    shown = name.value.decode() if name else child.get_wm_name()
                except Exception:  # a window that went away meanwhile
                    continue
                if shown == title:
                    return child
            time.sleep(0.02)
        raise RuntimeError(f"no shown window titled {title!r}")

    def origin(self, window):
        """Where the window's client area starts on the screen."""
        spot = window.translate_coords(self.root, 0, 0)
        return -spot.x, -spot.y

    def ask_to_close(self, window):
        """As the close box does: WM_DELETE_WINDOW."""
        event = protocol.event.ClientMessage(window=window, client_type=self.wm_protocols,
                                             data=(32, [self.wm_delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.display.flush()

    # --- input

    def click(self, window, x, y):
        """A left click at (x, y) of the window's client area; the time the button went down."""
        left, top = self.origin(window)
        fake = self.display.xtest_fake_input
        fake(X.MotionNotify, x=left + x, y=top + y)
        self.display.sync()
        time.sleep(0.05)  # the pointer arrives first, as a hand's would
        self.drain()
        pressed = time.monotonic()
        fake(X.ButtonPress, 1)
        fake(X.ButtonRelease, 1)
        self.display.sync()
        return pressed

    def key(self, name):
        """Presses and releases a key (by keysym name); the time it went down."""
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        self.drain()
        pressed = time.monotonic()
        self.display.xtest_fake_input(X.KeyPress, code)
        self.display.xtest_fake_input(X.KeyRelease, code)
        self.display.sync()
        return pressed
