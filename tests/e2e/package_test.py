"""The Debian package: built by CPack from this build, checked by lintian and appstreamcli,
extracted into a temporary folder, its layout and desktop entry checked, and the extracted program
started on the virtual display, where it starts the extracted ferrum beside it and shows its
window. As root the package is also installed with dpkg (and removed again): an upgrade keeps the
user's settings, and the installed program starts from its desktop entry against the installed
ferrum, as the desktop would start it."""

import configparser
import contextlib
import fcntl
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest

from Xlib import display as xdisplay

from ferrum_server import remove_endpoint_files
from atspi_driver import (Program, click, find, find_all, pick, press_keys, text, wait_text, wait_until,
                          window_id)

BUILD = os.environ["MERIX_BUILD_DIR"]
PREFIX = "opt/z4-merix"
PROGRAMS = ("Z4-MERIX", "ferrum", "ferrum-chooser", "merixcfg")
COMMANDS = {"z4-merix": "Z4-MERIX", "merixcfg": "merixcfg", "ferrum": "ferrum"}
SETTINGS = "etc/z4-merix/Z4MERIX.ini"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PACKAGE = "z4-merix"
# Installing serialises on this lock: builds of the same machine may run this test at once.
INSTALL_LOCK = "/tmp/z4-merix-package-test.lock"


def run(*argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs).stdout


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def desktop_fields(path):
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(path, encoding="utf-8")
    return desktop["Desktop Entry"]


def relative_links(markdown):
    """The relative targets of a Markdown text's links and pictures, without anchors."""
    targets = set()
    for target in re.findall(r"\]\(([^)\s]+)\)", markdown):
        target = target.split("#", 1)[0]
        if target and not re.match(r"^[a-z]+:", target):
            targets.add(target)
    return targets


def running_programs():
    """The executables of this user's running processes."""
    paths = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            paths.add(os.path.realpath(f"/proc/{pid}/exe"))
        except OSError:
            continue
    return paths


class DebianPackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="merix-package-")
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B",
            os.path.join(cls.work, "out"))
        packages = [name for name in os.listdir(os.path.join(cls.work, "out"))
                    if name.endswith(".deb")]
        assert len(packages) == 1, packages
        cls.deb = os.path.join(cls.work, "out", packages[0])
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.folder = os.path.join(cls.root, PREFIX)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_programs_sit_side_by_side_with_their_folder(self):
        for program in PROGRAMS:
            path = os.path.join(self.folder, program)
            self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)
        self.assertTrue(os.path.isdir(os.path.join(self.folder, "Z4MERIX")))
        shipped = os.environ.get("MERIX_LANGUAGE_FOLDER", "")
        if os.path.isdir(shipped):
            for name in os.listdir(shipped):
                path = os.path.join(self.folder, "Z4MERIX", name)
                if name == "Z4MERIX.ini":
                    # The settings beside the program are the configuration file in /etc.
                    self.assertEqual(os.readlink(path), f"/{SETTINGS}")
                    path = os.path.join(self.root, SETTINGS)
                self.assertTrue(os.path.isfile(path), name)
        for link, program in COMMANDS.items():
            self.assertEqual(os.readlink(os.path.join(self.root, "usr/bin", link)),
                             f"/{PREFIX}/{program}")

    def test_desktop_entry_is_valid_and_starts_the_packaged_program(self):
        entry = os.path.join(self.root, "usr/share/applications/z4-merix.desktop")
        run("desktop-file-validate", entry)
        fields = desktop_fields(entry)
        self.assertEqual(fields["Exec"], f"/{PREFIX}/Z4-MERIX")
        self.assertEqual(fields["Icon"], "z4-merix")
        self.assertEqual(fields["StartupWMClass"], "Z4-MERIX")
        icons = os.path.join(self.root, "usr/share/icons/hicolor")
        if os.environ.get("MERIX_PACKAGE_ICON_MISSING"):
            print(f"no icon in this build: {os.environ['MERIX_PACKAGE_ICON_MISSING']}")
        else:
            with open(os.path.join(icons, "scalable/apps/z4-merix.svg"), encoding="utf-8") as svg:
                self.assertIn("<svg", svg.read())
            for size in ICON_SIZES:
                png = os.path.join(icons, f"{size}x{size}/apps/z4-merix.png")
                self.assertEqual(png_size(png), (size, size), png)

    def test_depends_on_what_the_programs_need_at_run_time(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends")
        for package in ("libqt6widgets6", "libqt6svg6", "qt6-qpa-plugins",
                        "qt6-translations-l10n", "fonts-noto-cjk"):
            self.assertIn(package, depends)
        # The link and the server work on plain local sockets: no program loads Qt Network.
        self.assertNotIn("libqt6network6", depends)

    def test_follows_debian_rules(self):
        # No error and no warning; the overrides the package ships say why they are there.
        lintian = subprocess.run(["lintian", "--fail-on", "error,warning", "--tag-display-limit",
                                  "0", self.deb], capture_output=True, text=True)
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        for tag in lintian.stdout.splitlines():
            self.assertFalse(tag.startswith(("E:", "W:")), tag)

        metainfo = os.path.join(self.root, "usr/share/metainfo")
        files = os.listdir(metainfo)
        self.assertEqual(len(files), 1, files)
        validate = subprocess.run(["appstreamcli", "validate", "--no-net",
                                   os.path.join(metainfo, files[0])],
                                  capture_output=True, text=True)
        self.assertEqual(validate.returncode, 0, validate.stdout + validate.stderr)
        with open(os.path.join(metainfo, files[0]), encoding="utf-8") as xml:
            self.assertIn('<launchable type="desktop-id">z4-merix.desktop</launchable>', xml.read())

        # A manual page for every command, naming it.
        for command in os.listdir(os.path.join(self.root, "usr/bin")):
            page = os.path.join(self.root, "usr/share/man/man1", f"{command}.1.gz")
            with gzip.open(page, "rt", encoding="utf-8") as man:
                self.assertIn(".SH NAME", man.read(), page)

        # The settings survive an upgrade as a configuration file; the changelog is Debian's.
        conffiles = run("dpkg-deb", "-I", self.deb, "conffiles")
        self.assertEqual(conffiles.split(), [f"/{SETTINGS}"])
        doc = os.path.join(self.root, "usr/share/doc/z4-merix")
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as copyright_file:
            self.assertTrue(copyright_file.readline().startswith("Format: https://www.debian.org"))
        version = run("dpkg-deb", "-f", self.deb, "Version").strip()
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as changelog:
            self.assertEqual(changelog.readline().split()[:2], ["z4-merix", f"({version})"])

    def test_ships_every_document_the_guide_links_to(self):
        docs = os.path.join(self.folder, "doc")
        pending, seen = ["user-guide.md"], set()
        while pending:
            name = pending.pop()
            if name in seen:
                continue
            seen.add(name)
            path = os.path.normpath(os.path.join(docs, name))
            self.assertTrue(os.path.isfile(path), f"{name}, linked from the guide, is not shipped")
            if name.endswith(".md"):
                with open(path, encoding="utf-8") as document:
                    folder = os.path.dirname(name)
                    pending += [os.path.normpath(os.path.join(folder, target))
                                for target in relative_links(document.read())]
        self.assertIn("ferrum.md", seen)
        self.assertTrue(any(name.endswith(".png") for name in seen))

    def test_extracted_program_starts_its_ferrum_and_shows_its_window(self):
        endpoint = f"merix-package-{os.getpid()}"
        env = dict(os.environ, FERRUM_ENDPOINT=endpoint)
        env.pop("FERRUM_STATE_DIR", None)
        self.addCleanup(remove_endpoint_files, endpoint)  # runs last, once the server is gone
        self.addCleanup(subprocess.run, [os.path.join(self.folder, "ferrum"), "ctl", "shutdown"],
                        env=env, capture_output=True)
        self.assertTrue(run(os.path.join(self.folder, "merixcfg"), "show", "--defaults"))

        # The settings beside the program link to /etc, outside the extracted tree: a copy of the
        # program's folder reads the packaged file there instead.
        folder = os.path.join(self.work, "run")
        shutil.copytree(self.folder, folder, symlinks=True)
        link = os.path.join(folder, "Z4MERIX", "Z4MERIX.ini")
        os.remove(link)
        shutil.copyfile(os.path.join(self.root, SETTINGS), link)
        env["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        ferrum = os.path.join(folder, "ferrum")
        program = Program([os.path.join(folder, "Z4-MERIX")], env=env)
        self.addCleanup(program.stop)
        window = program.window("MERIX Config", timeout=20)
        wait_text(find(window, description="通讯状态:"), "连接", timeout=20)
        self.assertIn("PLC1", run(ferrum, "ctl", "status", env=env))
        self.assertIn(os.path.realpath(ferrum), running_programs())
        program.close("MERIX Config")
        self.assertEqual(program.wait_exit(), 0)


@contextlib.contextmanager
def installed(deb):
    """The package installed with dpkg while the block runs, removed afterwards even when the
    block fails."""
    with open(INSTALL_LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            run("dpkg", "-i", deb)
            yield
        finally:
            subprocess.run(["dpkg", "--purge", PACKAGE], capture_output=True)


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("dpkg"),
                     "installing the package needs root (CI runs as root)")
class InstalledPackageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE],
                                capture_output=True, text=True).stdout
        if "installed" in status.split():
            raise unittest.SkipTest(f"{PACKAGE} is installed on this machine; left as it is")
        cls.work = tempfile.mkdtemp(prefix="merix-installed-")
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work)
        cls.deb = next(os.path.join(cls.work, name) for name in os.listdir(cls.work)
                       if name.endswith(".deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_upgrade_keeps_the_settings_and_the_desktop_entry_starts_the_program(self):
        with installed(self.deb):
            # The administrator's choice survives a reinstall of the package.
            settings = f"/{SETTINGS}"
            with open(settings, encoding="utf-8") as file:
                chosen = file.read().replace("Language Type=0", "Language Type=1")
            with open(settings, "w", encoding="utf-8") as file:
                file.write(chosen)
            run("dpkg", "-i", "--force-confold", self.deb)
            with open(settings, encoding="utf-8") as file:
                self.assertIn("Language Type=1", file.read())
            with open(settings, "w", encoding="utf-8") as file:
                file.write(chosen.replace("Language Type=1", "Language Type=0"))
            self.start_from_the_desktop_entry()

    def start_from_the_desktop_entry(self):
        fields = desktop_fields("/usr/share/applications/z4-merix.desktop")
        endpoint = f"merix-installed-{os.getpid()}"
        home = tempfile.mkdtemp(prefix="merix-home-", dir=self.work)
        env = dict(os.environ, FERRUM_ENDPOINT=endpoint, XDG_CONFIG_HOME=home,
                   PATH="/usr/bin:/bin")
        env.pop("FERRUM_STATE_DIR", None)
        self.assertEqual(shutil.which("ferrum", path=env["PATH"]), "/usr/bin/ferrum")
        with contextlib.ExitStack() as cleanup:
            cleanup.callback(remove_endpoint_files, endpoint)  # last, once the server is gone
            # Both end before the package goes: `ferrum ctl` as the guide writes it.
            cleanup.callback(subprocess.run, ["ferrum", "ctl", "shutdown"], env=env,
                             capture_output=True)
            program = Program(shlex.split(fields["Exec"]), env=env, cwd=fields.get("Path"))
            cleanup.callback(program.stop)
            self.check_the_running_program(program, env, fields)

    def check_the_running_program(self, program, env, fields):
        window = program.window("MERIX Config", timeout=20)
        wait_text(find(window, description="通讯状态:"), "连接", timeout=20)
        self.assertIn("PLC1", run("ferrum", "ctl", "status", env=env))
        self.assertIn(f"/{PREFIX}/ferrum", running_programs())

        # The desktop groups the window under its entry: the class of its WM_CLASS is the
        # entry's StartupWMClass, and it is a normal window, not a dialog.
        screen = xdisplay.Display()
        try:
            x_window = screen.create_resource_object("window", window_id("MERIX Config",
                                                                         program.pid))
            self.assertEqual(x_window.get_wm_class()[1], fields["StartupWMClass"])
            window_type = x_window.get_full_property(screen.intern_atom("_NET_WM_WINDOW_TYPE"),
                                                     0)
            self.assertIn(screen.intern_atom("_NET_WM_WINDOW_TYPE_NORMAL"), window_type.value)
        finally:
            screen.close()

        # Help shows the installed guide in the program's own viewer (context menu, "帮助(&H)"),
        # once the start-up has finished and the window takes commands.
        wait_text(find(window, description="数据传输状态:"), "--待操作--", timeout=20)
        program.activate("MERIX Config")
        _, height = window.queryComponent().getSize()
        pick(window, button=3, at=(10, height - 10))
        press_keys("h")
        viewer = program.window("Z4-MERIX 用户指南", timeout=20)
        page = next(acc for acc in find_all(viewer, name="Z4-MERIX 用户指南") if acc != viewer)
        wait_until(lambda: text(page).startswith("Z4-MERIX user guide"), "the guide in the viewer")
        click(find(viewer, name="关闭", role="push button"))
        wait_until(lambda: not program.has_window("Z4-MERIX 用户指南"), "the viewer to close")

        # What the user sees: the screen with the window differs from a blank one.
        shot = os.path.join(BUILD, "Z4-MERIX-installed.png")
        run("import", "-window", "root", shot)
        deviation = float(run("convert", shot, "-colorspace", "gray", "-format",
                              "%[fx:standard_deviation]", "info:"))
        self.assertGreater(deviation, 0.01, shot)
        print(f"screenshot of the installed program: {shot}")
        program.close("MERIX Config")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
