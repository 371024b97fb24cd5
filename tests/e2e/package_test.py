"""The Debian package: built by CPack from this build, extracted into a temporary folder, its
layout and desktop entry checked, and the extracted program started on the virtual display,
where it starts the extracted ferrum beside it and shows its window."""

import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

from atspi_driver import Program, find, wait_text

BUILD = os.environ["MERIX_BUILD_DIR"]
PREFIX = "opt/z4-merix"
PROGRAMS = ("Z4-MERIX", "ferrum", "ferrum-chooser", "merixcfg")


def run(*argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs).stdout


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
                self.assertTrue(os.path.isfile(os.path.join(self.folder, "Z4MERIX", name)), name)
        for link, program in (("z4-merix", "Z4-MERIX"), ("merixcfg", "merixcfg")):
            self.assertEqual(os.readlink(os.path.join(self.root, "usr/bin", link)),
                             f"/{PREFIX}/{program}")

    def test_desktop_entry_is_valid_and_starts_the_packaged_program(self):
        entry = os.path.join(self.root, "usr/share/applications/z4-merix.desktop")
        run("desktop-file-validate", entry)
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.optionxform = str
        desktop.read(entry, encoding="utf-8")
        fields = desktop["Desktop Entry"]
        self.assertEqual(fields["Exec"], f"/{PREFIX}/Z4-MERIX")
        self.assertEqual(fields["Icon"], "z4-merix")
        icon = os.path.join(self.root, "usr/share/icons/hicolor/scalable/apps/z4-merix.svg")
        if os.environ.get("MERIX_PACKAGE_ICON_MISSING"):
            print(f"no icon in this build: {os.environ['MERIX_PACKAGE_ICON_MISSING']}")
        else:
            self.assertTrue(os.path.isfile(icon))
            with open(icon, encoding="utf-8") as svg:
                self.assertIn("<svg", svg.read())

    def test_depends_on_what_the_programs_need_at_run_time(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends")
        for package in ("libqt6widgets6", "libqt6network6", "qt6-qpa-plugins", "fonts-noto-cjk"):
            self.assertIn(package, depends)

    def test_extracted_program_starts_its_ferrum_and_shows_its_window(self):
        endpoint = f"merix-package-{os.getpid()}"
        env = dict(os.environ, FERRUM_ENDPOINT=endpoint)
        env.pop("FERRUM_STATE_DIR", None)
        ferrum = os.path.join(self.folder, "ferrum")
        self.addCleanup(subprocess.run, [ferrum, "ctl", "shutdown"], env=env,
                        capture_output=True)
        self.assertTrue(run(os.path.join(self.folder, "merixcfg"), "show", "--defaults"))

        program = Program([os.path.join(self.folder, "Z4-MERIX")], env=env)
        self.addCleanup(program.stop)
        window = program.window("MERIX Config", timeout=20)
        wait_text(find(window, description="通讯状态:"), "连接", timeout=20)
        self.assertIn("PLC1", run(ferrum, "ctl", "status", env=env))
        self.assertIn(os.path.realpath(ferrum), running_programs())
        program.close("MERIX Config")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
