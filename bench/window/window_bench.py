"""Z4-MERIX against an empty Qt Widgets dialog built the same way, side by side in one run:
start-up to first pixels, peak memory, the CPU time and the system calls it uses while it sits
idle (Z4-MERIX on-line, polling the bundled simulator), and opening the I/O dialog, a pick in
it and opening the pulse profile dialog from it against opening an empty dialog and repainting
it. Every figure is a median over the runs, and every ratio is taken against the empty dialog of
the same run. The simulator's scan time changes every second, so an idle Z4-MERIX repaints one
field a second: its idle CPU is also set against an empty dialog whose one field changes as
often ("ticking dialog"). Start-up and peak memory are also set against an empty dialog with one
Chinese label: the fonts every window with Chinese text loads (fontconfig's set-up and the CJK
face's pages) are that floor's too, and Z4-MERIX loads the CJK face with the English file as
well (its dialog font is that face). A pick is also set against the same change made in plain
Qt ("plain Qt panels"): a list's current entry moves and another panel of two captions, a
drop-down and an edit shows in place of the first.

Run by bench/window/window_bench.sh, which puts it on a virtual display. The programs run with
the accessibility bridge off, as a user without a screen reader runs them.

Start-up is measured twice: from outside, from the fork to the first change of the screen (the
X server's DAMAGE report on the root window), and from inside, where both programs honour
Z4MERIX_FIRST_PAINT_FILE=path: on the first paint of the main window they write the milliseconds
since the process started (the kernel's start time) to it. The dialog figures are from outside
only: an XTEST click (or key) to the last change of the screen before it stays still.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from ferrum_server import Ferrum  # noqa: E402
from x_screen import Screen  # noqa: E402

# Where the benchmark clicks, in client pixels (dialog units at 1.5 px per unit).
CONFIGURE_IO = (337, 448)      # "配置IO..." of the main window (195, 292, 60, 14 units)
INPUT_C_FIRST_ROW = (187, 328)  # input C's list of the I/O dialog (63, 212, 125, 70 units)
OUT0_PULSE_ROW = (560, 118)     # OUT0's "脉冲输出通道1", which opens the pulse profile dialog


def wait_for(predicate, what, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError(f"timed out after {limit}s waiting for {what}")


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, to the nanosecond (schedstat), where
    the clock ticks of /proc/PID/stat would round an idle minute to 0 or 10 ms."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # a thread that ended meanwhile
    return total / 1e9


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM")


def system_calls(pid, seconds):
    """System calls of every thread of the process over `seconds` (strace -c), by name."""
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        tracer = subprocess.Popen(["strace", "-c", "-f", "-q", "-o", out.name, "-p", str(pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        tracer.terminate()
        tracer.wait(10)
        calls = {}
        for line in out.read().splitlines():
            parts = line.split()
            if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
                calls[parts[-1]] = int(parts[3])
        return calls


class Subject:
    def __init__(self, label, binary, title, online, child_title=None, argv=(), startup_argv=()):
        self.label, self.binary, self.title, self.online = label, binary, title, online
        # argv for the dialog figures, startup_argv for the start-up and idle figures
        self.child_title, self.argv, self.startup_argv = child_title, list(argv), list(startup_argv)
        self.first_paint_ms, self.first_pixels_ms, self.peak_mib = [], [], []
        self.idle_cpu_ms = None
        self.calls = None
        self.open_ms, self.reopen_ms, self.pick_ms, self.pulse_ms = [], [], [], []
        self.pulse_title = None  # the pulse profile dialog a pick in the child opens


def start(subject, env, argv=()):
    return subprocess.Popen([subject.binary, *argv], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def finish(subject, process, screen, ferrum):
    window = screen.window(subject.title)
    try:
        # Asked again each second: a request in the first instants after the window maps, or
        # while a command runs, may be dropped or held back.
        for _ in range(10):
            screen.ask_to_close(window)
            try:
                process.wait(1)
                break
            except subprocess.TimeoutExpired:
                continue
        process.wait(5)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(5)
    # The next start must not count this one's connection.
    wait_for(lambda: ferrum.connections() == 0, f"{subject.label} to disconnect", 10)


def run_once(subject, ferrum, screen, settle, idle_seconds, env):
    """One start of the program: its first pixels and first paint, peak memory once settled,
    and (when idle_seconds) its CPU time and system calls over that long a stretch of idling."""
    with tempfile.TemporaryDirectory() as folder:
        paint_file = os.path.join(folder, "first-paint")
        run_env = dict(env, Z4MERIX_FIRST_PAINT_FILE=paint_file)
        screen.drain()
        forked = time.monotonic()
        process = start(subject, run_env, subject.startup_argv)
        try:
            pixels = screen.first_change(30)
            if pixels is None:
                raise RuntimeError(f"{subject.label} never changed the screen")
            subject.first_pixels_ms.append(1000 * (pixels - forked))

            def painted():
                if os.path.exists(paint_file):
                    with open(paint_file) as file:
                        return file.read().strip()
                return None

            subject.first_paint_ms.append(int(wait_for(painted, f"{subject.label} to paint", 30)))
            if subject.online:
                wait_for(lambda: ferrum.connections() > 0, f"{subject.label} to connect", 30)
            time.sleep(settle)
            if idle_seconds:
                begin = cpu_seconds(process.pid), time.monotonic()
                time.sleep(idle_seconds)
                used = cpu_seconds(process.pid) - begin[0]
                subject.idle_cpu_ms = 1000 * used / (time.monotonic() - begin[1])
                subject.calls = system_calls(process.pid, idle_seconds)
            subject.peak_mib.append(peak_rss_mib(process.pid))
            finish(subject, process, screen, ferrum)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(5)


def run_dialogs(subject, ferrum, screen, openings, picks, env):
    """Opens the I/O dialog (the empty child) `openings` times and makes `picks` picks in it
    each time, measured from the click or key to the screen's last change. The first opening of
    the process counts as an opening, the later ones as openings again; the pulse profile dialog
    is opened from the first."""
    process = start(subject, env, subject.argv)
    try:
        main = screen.window(subject.title, 30)
        if subject.online:
            wait_for(lambda: ferrum.connections() > 0, f"{subject.label} to connect", 30)
        time.sleep(3)  # the start-up's own work (connecting, reading the PLC) is over
        screen.settled(limit=30)
        for opening in range(openings):
            clicked = screen.click(main, *CONFIGURE_IO)
            shown = screen.settled()
            if shown is None:
                raise RuntimeError(f"{subject.label}: the click opened nothing")
            (subject.reopen_ms if opening else subject.open_ms).append(1000 * (shown - clicked))
            child = screen.window(subject.child_title)
            screen.click(child, *INPUT_C_FIRST_ROW)  # focus (and pick) input C's first row
            screen.settled()
            for pick in range(picks):
                pressed = screen.key("Down" if pick % 2 == 0 else "Up")
                changed = screen.settled()
                if changed is not None:
                    subject.pick_ms.append(1000 * (changed - pressed))
            if subject.pulse_title and opening == 0:
                clicked = screen.click(child, *OUT0_PULSE_ROW)
                shown = screen.settled()
                if shown is None:
                    raise RuntimeError(f"{subject.label}: the pulse pick opened nothing")
                subject.pulse_ms.append(1000 * (shown - clicked))
                screen.ask_to_close(screen.window(subject.pulse_title))  # nothing committed
                screen.settled()
            screen.ask_to_close(child)
            screen.settled()
        finish(subject, process, screen, ferrum)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(5)


def median(values):
    return statistics.median(values) if values else None


def spread(values, unit, digits=0):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"({min(values):.{digits}f}..{max(values):.{digits}f})")


def ratio(value, floor):
    return "-" if value is None or not floor else f"{value / floor:.2f}x"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--before", help="folder of another build of Z4-MERIX to run beside it")
    parser.add_argument("--runs", type=int, default=5, help="starts of each program (default 5)")
    parser.add_argument("--idle", type=float, default=20, help="idle stretch in s (default 20)")
    parser.add_argument("--settle", type=float, default=2, help="wait before measuring, s")
    parser.add_argument("--openings", type=int, default=5,
                        help="starts that open the dialog twice each (default 5)")
    parser.add_argument("--picks", type=int, default=6, help="picks per opening (default 6)")
    parser.add_argument("--english", action="store_true",
                        help="Z4-MERIX with its English language file (default: built-in texts)")
    args = parser.parse_args()

    subjects = [Subject("Z4-MERIX", os.path.join(args.bin, "Z4-MERIX"), "MERIX Config",
                        online=True, child_title="IO Config")]
    if args.before:
        subjects.append(Subject("Z4-MERIX before", os.path.join(args.before, "Z4-MERIX"),
                                "MERIX Config", online=True, child_title="IO Config"))
    for subject in subjects:
        subject.pulse_title = "Pluse Profiles"
    empty = Subject("empty dialog", os.path.join(args.bin, "empty_dialog_bench"), "Empty Dialog",
                    online=False, child_title="Empty Child", argv=["--opener"])
    subjects.append(empty)
    # The toolkit's own cost of what a pick shows: a list's entry moves and another panel shows.
    panels = Subject("plain Qt panels", empty.binary, "Empty Dialog", online=False,
                     child_title="Panels Child", argv=["--opener", "--panels"])
    ticking = Subject("ticking dialog", empty.binary, "Empty Dialog", online=False,
                      startup_argv=["--ticking"])
    # The floor of peak memory with Chinese texts: one Chinese label loads the CJK font.
    chinese = Subject("dialog with Chinese text", empty.binary, "Empty Dialog", online=False,
                      startup_argv=["--cjk"])
    startups = subjects + [chinese]
    for subject in subjects + [ticking]:
        if not os.access(subject.binary, os.X_OK):
            print(f"not built: {subject.binary}", file=sys.stderr)
            return 1
    copies = tempfile.TemporaryDirectory(prefix="merix-window-bench-")
    if args.english:
        # Each build runs from a copy of its folder whose settings pick the English file.
        for index, subject in enumerate(subjects[:-1]):
            folder = os.path.join(copies.name, str(index))
            os.makedirs(folder)
            shutil.copy(subject.binary, folder)
            shutil.copytree(os.path.join(os.path.dirname(subject.binary), "Z4MERIX"),
                            os.path.join(folder, "Z4MERIX"))
            with open(os.path.join(folder, "Z4MERIX", "Z4MERIX.ini"), "w") as settings:
                settings.write("[Z4MERIX]\nLanguage Type=1\n[LANGUAGE NAME]\n1=Z4MERIX_L.en\n")
            subject.binary = os.path.join(folder, "Z4-MERIX")
            subject.child_title = "I/O Configuration"
            subject.pulse_title = "Pulse Profiles"

    ferrum = Ferrum(os.path.join(args.bin, "ferrum"), trace=False)
    env = dict(ferrum.env)
    for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
        env.pop(name, None)
    screen = Screen()
    try:
        # Alternate the programs, so that a disturbance of the machine hits both alike.
        for run in range(args.runs):
            for subject in startups:
                last = run == args.runs - 1 and subject is not chinese
                run_once(subject, ferrum, screen, args.settle, args.idle if last else 0, env)
        # The idle floor of a window that shows one changing value, as the scan time changes.
        if args.idle:
            run_once(ticking, ferrum, screen, args.settle, args.idle, env)
        if args.openings:
            for _ in range(args.openings):
                for subject in subjects + [panels]:
                    run_dialogs(subject, ferrum, screen, 2, args.picks, env)
        ferrum_cpu = cpu_seconds(ferrum.process.pid)
    finally:
        screen.close()
        ferrum.stop()
        copies.cleanup()

    print(f"window benchmark: {args.runs} starts each, idle over {args.idle:g} s, "
          f"{args.openings} starts opening the dialogs twice, {args.picks} picks each time; "
          "median (min..max); "
          f"Xvfb, accessibility bridge off"
          + ("; English language file" if args.english else "; built-in texts"))
    print(f"{'':30}" + "".join(f"{s.label:>28}" for s in subjects))

    def row(name, cell):
        print(f"{name:30}" + "".join(f"{cell(s):>28}" for s in subjects))

    def with_ratio(values, floor_values, unit, digits=0):
        def cell(s):
            own = getattr(s, values)
            text = spread(own, unit, digits)
            if s is empty or not own:
                return text
            return f"{ratio(median(own), median(getattr(empty, floor_values)))} {text}"
        return cell

    def against_chinese(values, unit, digits):
        def cell(s):
            own = getattr(s, values)
            if s is empty or not own:
                return "-"
            floor = median(getattr(chinese, values))
            return f"{ratio(median(own), floor)} of {floor:.{digits}f} {unit}"
        return cell
    row("first pixels (outside)", with_ratio("first_pixels_ms", "first_pixels_ms", "ms"))
    row("  vs one Chinese label", against_chinese("first_pixels_ms", "ms", 0))
    row("first paint (inside)", with_ratio("first_paint_ms", "first_paint_ms", "ms"))
    row("peak memory (VmHWM)", with_ratio("peak_mib", "peak_mib", "MiB", 1))
    row("  vs one Chinese label", against_chinese("peak_mib", "MiB", 1))
    row("CPU while idle", lambda s: "-" if s.idle_cpu_ms is None else f"{s.idle_cpu_ms:.2f} ms/s")
    def against_ticking(s):
        if s is empty or s.idle_cpu_ms is None or ticking.idle_cpu_ms is None:
            return "-"
        return f"{ratio(s.idle_cpu_ms, ticking.idle_cpu_ms)} of {ticking.idle_cpu_ms:.2f} ms/s"
    row("  vs one value changing", against_ticking)
    row("system calls while idle",
        lambda s: "-" if s.calls is None else f"{sum(s.calls.values()) / args.idle:.1f}/s")
    row("open the I/O dialog (outside)", with_ratio("open_ms", "open_ms", "ms"))
    row("open it again (outside)", with_ratio("reopen_ms", "reopen_ms", "ms"))
    row("a pick in it (outside)", with_ratio("pick_ms", "pick_ms", "ms", 1))
    def against_panels(s):
        if s is empty or not s.pick_ms or not panels.pick_ms:
            return "-"
        floor = median(panels.pick_ms)
        return f"{ratio(median(s.pick_ms), floor)} of {floor:.1f} ms"
    row("  vs the same change in Qt", against_panels)
    row("open the pulse dialog (outside)", with_ratio("pulse_ms", "open_ms", "ms"))
    for s in subjects:
        if s.calls:
            top = sorted(s.calls.items(), key=lambda item: -item[1])[:8]
            print(f"  {s.label} idle calls per s: " +
                  ", ".join(f"{name} {count / args.idle:.1f}" for name, count in top))
    print("ratios against the empty dialog of the same run; the pick's floor is a key that "
          "repaints the whole empty dialog (and, beside it, a list's move that shows another panel "
          "in plain Qt), the pulse dialog's the empty dialog's opening")
    print(f"(ferrum used {ferrum_cpu:.2f} s of CPU over the whole run)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
