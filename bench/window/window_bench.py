"""Z4-MERIX against an empty Qt Widgets dialog built the same way, side by side in one run:
start-up to first paint, peak memory, and the CPU time each uses per second while it sits idle
(Z4-MERIX on-line, polling the bundled simulator).

Run by bench/window/window_bench.sh, which puts it on a virtual display. The programs run with
the accessibility bridge off, as a user without a screen reader runs them.

First paint: both programs honour Z4MERIX_FIRST_PAINT_FILE=path; on the first paint of the main
window they write the milliseconds since the process started (the kernel's start time) to it.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from atspi_driver import close_window  # noqa: E402
from ferrum_server import Ferrum  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def wait_for(predicate, what, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError(f"timed out after {limit}s waiting for {what}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime and stime (fields 14, 15)


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM")


class Subject:
    def __init__(self, label, binary, title, online):
        self.label, self.binary, self.title, self.online = label, binary, title, online
        self.first_paint_ms, self.peak_mib, self.idle_cpu_ms = [], [], None


def run_once(subject, ferrum, settle, idle_seconds, env):
    """One start of the program: its first paint, peak memory once settled, and (when
    idle_seconds) its CPU time over that long a stretch of idling."""
    with tempfile.TemporaryDirectory() as folder:
        paint_file = os.path.join(folder, "first-paint")
        run_env = dict(env, Z4MERIX_FIRST_PAINT_FILE=paint_file)
        process = subprocess.Popen([subject.binary], env=run_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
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
            subject.peak_mib.append(peak_rss_mib(process.pid))
            close_window(subject.title, process.pid)
            process.wait(10)
            # The next start must not count this one's connection.
            wait_for(lambda: ferrum.connections() == 0, f"{subject.label} to disconnect", 10)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(5)


def spread(values, unit, digits=0):
    if not values:
        return "-"
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"({min(values):.{digits}f}..{max(values):.{digits}f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--runs", type=int, default=5, help="starts of each program (default 5)")
    parser.add_argument("--idle", type=float, default=20, help="idle stretch in s (default 20)")
    parser.add_argument("--settle", type=float, default=2, help="wait before measuring, s")
    args = parser.parse_args()

    subjects = [
        Subject("Z4-MERIX", os.path.join(args.bin, "Z4-MERIX"), "MERIX Config", online=True),
        Subject("empty dialog", os.path.join(args.bin, "empty_dialog_bench"), "Empty Dialog",
                online=False),
    ]
    subjects = [s for s in subjects if os.access(s.binary, os.X_OK)]
    missing = {"Z4-MERIX", "empty dialog"} - {s.label for s in subjects}
    if missing:
        print(f"not built: {', '.join(sorted(missing))}", file=sys.stderr)
    if not subjects:
        return 1

    ferrum = Ferrum(os.path.join(args.bin, "ferrum"), trace=False)
    env = dict(ferrum.env)
    for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY"):
        env.pop(name, None)
    try:
        # Alternate the programs, so that a disturbance of the machine hits both alike.
        for run in range(args.runs):
            for subject in subjects:
                last = run == args.runs - 1
                run_once(subject, ferrum, args.settle, args.idle if last else 0, env)
        ferrum_cpu = cpu_seconds(ferrum.process.pid)
    finally:
        ferrum.stop()

    print(f"window benchmark: {args.runs} starts each, idle over {args.idle:g} s, "
          f"median (min..max); Xvfb, accessibility bridge off")
    print(f"{'':28}" + "".join(f"{s.label:>26}" for s in subjects))
    rows = [
        ("start-up to first paint", lambda s: spread(s.first_paint_ms, "ms")),
        ("peak memory (VmHWM)", lambda s: spread(s.peak_mib, "MiB", 1)),
        ("CPU while idle", lambda s: "-" if s.idle_cpu_ms is None
         else f"{s.idle_cpu_ms:.2f} ms/s"),
    ]
    for name, cell in rows:
        print(f"{name:28}" + "".join(f"{cell(s):>26}" for s in subjects))
    print(f"(ferrum used {ferrum_cpu:.2f} s of CPU over the whole run)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
