"""A private ferrum for one test or benchmark: its own endpoint (FERRUM_ENDPOINT), its own
configuration and trace file in a temporary folder, no retentive state, control commands through
`ferrum ctl`, bounded waits everywhere."""

import itertools
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time

_serial = itertools.count(1)


def endpoint_folder():
    """The folder of the endpoints' socket files: $XDG_RUNTIME_DIR/ferrum when the runtime folder
    is the user's own and private, else /tmp/ferrum-UID."""
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime.startswith("/"):
        try:
            info = os.lstat(runtime)
        except OSError:
            info = None
        if (info and stat.S_ISDIR(info.st_mode) and info.st_uid == os.getuid()
                and not info.st_mode & 0o077):
            return os.path.join(runtime, "ferrum")
    return f"/tmp/ferrum-{os.getuid()}"


def remove_endpoint_files(endpoint):
    """Removes a private endpoint's socket and lock files, and its control endpoint's, once its
    server is gone: a server leaves its lock files on purpose (another may be waiting on them),
    and each test's would pile up in the user's endpoint folder."""
    for suffix in ("", ".lock", ".ctl", ".ctl.lock"):
        try:
            os.remove(os.path.join(endpoint_folder(), endpoint + suffix))
        except OSError:
            pass


def unused_endpoint():
    """A private endpoint name no server of this run serves yet."""
    return f"merix-e2e-{os.getpid()}-{next(_serial)}"


class Ferrum:

    def __init__(self, binary, config=None, trace=True, wait=10, endpoint=None):
        self.binary = binary
        self.folder = tempfile.mkdtemp(prefix="merix-ferrum-")
        self.endpoint = endpoint or unused_endpoint()
        self.env = dict(os.environ, FERRUM_ENDPOINT=self.endpoint)
        self.env.pop("FERRUM_STATE_DIR", None)
        self.trace_path = os.path.join(self.folder, "trace.log")
        argv = [binary] + (["--trace", self.trace_path] if trace else [])
        if config is not None:
            config_path = os.path.join(self.folder, "ferrum.ini")
            with open(config_path, "w", encoding="utf-8") as file:
                file.write(config)
            argv += ["--config", config_path]
        self.log = open(os.path.join(self.folder, "ferrum.log"), "w")
        self.process = subprocess.Popen(argv, env=self.env, stderr=self.log)
        deadline = time.monotonic() + wait
        while self.ctl("status")[0] != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"ferrum did not start on {self.endpoint}")
            time.sleep(0.05)

    def ctl(self, *args):
        """Runs `ferrum ctl ARGS`: the exit status and what it printed."""
        done = subprocess.run([self.binary, "ctl", "--timeout", "3000", *args], env=self.env,
                              capture_output=True, text=True, timeout=10)
        return done.returncode, done.stdout + done.stderr

    def status(self):
        code, text = self.ctl("status")
        if code != 0:
            raise RuntimeError(f"ferrum ctl status failed: {text}")
        return text

    def connections(self, link=1):
        """The open connections of link N, as `ferrum ctl status` counts them."""
        counts = re.findall(r"^link \d+ .* connections (\d+)", self.status(), re.MULTILINE)
        return int(counts[link - 1])

    def trace(self, direction=None):
        """The traced transfers, each a dict of the trace line's fields."""
        # The server writes its buffered trace lines out before it answers a control command.
        if self.process.poll() is None:
            self.ctl("status")
        if not os.path.exists(self.trace_path):
            return []
        lines = []
        with open(self.trace_path, encoding="utf-8") as file:
            for line in file:
                fields = dict(word.split("=", 1) for word in line.split() if "=" in word)
                if direction is None or fields.get("dir") == direction:
                    lines.append(fields)
        return lines

    def stop(self):
        if self.process.poll() is None:
            self.ctl("shutdown")
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        remove_endpoint_files(self.endpoint)
