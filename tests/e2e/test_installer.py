#!/usr/bin/env python3
"""The Windows installer under Wine: a silent per-user install, the program started from the Run
value it writes, an upgrade over the running copy, the uninstaller (silent, and asking about the
settings), and an install that cannot end the running copy.

The installer is qzmouse-setup-<version>.exe beside qzmouse.exe (or QZ_INSTALLER_EXE). The upgrade
starts from an older installer that this test builds from the same script with makensis, around a
copy of qzmouse.exe whose version resource says 0.9.0."""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (HarnessError, WineSession, poll, program_exe, target_exe,  # noqa: E402
                     windows_path)

HERE = os.path.dirname(os.path.abspath(__file__))
NSI = os.path.join(HERE, "..", "..", "installer", "qzmouse.nsi")

EXE = "qzmouse.exe"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QZ Mouse"
SETTINGS_KEY = r"HKCU\SOFTWARE\QZ Mouse"
WINDOW_TITLE = "Orvo mouse driver v1.1"  # the property window's caption
UNINSTALL_TITLE = "QZ Mouse Uninstall"
OLD_VERSION = (0, 9, 0)
# Button 4th as "Ctrl-C": a stored assignment that must outlive upgrades.
SETTINGS = {"B4": 1, "B4_mod": 1, "B4_skey": 0x2E}
ABORTED_BY_SCRIPT = 2  # NSIS's exit code when the script aborts the install

# ---------------------------------------------------------------------------------------------
# Build products and helpers on the host


def installer_exe() -> str:
    path = os.environ.get("QZ_INSTALLER_EXE")
    if not path:
        program = program_exe()
        if not program:
            raise HarnessError("QZ_PROGRAM_EXE must name the built qzmouse.exe (ctest sets it)")
        found = glob.glob(os.path.join(os.path.dirname(program), "qzmouse-setup-*.exe"))
        if len(found) != 1:
            raise HarnessError(f"expected one qzmouse-setup-*.exe beside {program}, found {found}; "
                               "build the 'installer' target")
        path = found[0]
    if not os.path.isfile(path):
        raise HarnessError(f"no installer at {path}")
    return path


def version_of_installer(path: str) -> tuple[int, int, int]:
    match = re.fullmatch(r"qzmouse-setup-(\d+)\.(\d+)\.(\d+)\.exe", os.path.basename(path))
    if not match:
        raise HarnessError(f"unexpected installer name {path}")
    return tuple(int(n) for n in match.groups())


FIXED_FILE_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def _fixed_file_info_offset(data: bytes) -> int:
    offset = data.find(FIXED_FILE_INFO_SIGNATURE)
    if offset < 0 or data.find(FIXED_FILE_INFO_SIGNATURE, offset + 1) >= 0:
        raise HarnessError("the program has no single version resource")
    return offset


def exe_version(path: str) -> tuple[int, int, int, int]:
    """The file version of a program's version resource (VS_FIXEDFILEINFO)."""
    with open(path, "rb") as f:
        data = f.read()
    ms, ls = struct.unpack_from("<II", data, _fixed_file_info_offset(data) + 8)
    return ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF


def write_with_version(source: str, target: str, version: tuple[int, int, int]) -> None:
    """A copy of the program whose file and product versions say `version`."""
    with open(source, "rb") as f:
        data = bytearray(f.read())
    offset = _fixed_file_info_offset(data)
    ms, ls = (version[0] << 16) | version[1], version[2] << 16
    struct.pack_into("<IIII", data, offset + 8, ms, ls, ms, ls)  # file, then product version
    with open(target, "wb") as f:
        f.write(data)


def build_old_installer(work: str, program: str, sample: str) -> str:
    old_exe = os.path.join(work, EXE)
    write_with_version(program, old_exe, OLD_VERSION)
    version = ".".join(map(str, OLD_VERSION))
    out = os.path.join(work, f"qzmouse-setup-{version}.exe")
    result = subprocess.run(
        ["makensis", "-WX", "-V2", f"-DQZ_VERSION={version}", f"-DQZ_EXE={old_exe}",
         f"-DQZ_SAMPLE={sample}", f"-DQZ_OUTFILE={out}", NSI],
        capture_output=True, timeout=300)
    if result.returncode != 0:
        raise HarnessError("makensis failed: " + (result.stdout + result.stderr).decode(
            errors="replace")[-1500:])
    return out


def read_sample(path: str) -> tuple[list[str], dict[str, str]]:
    """Section names and key=value pairs of a UTF-16LE language file with a BOM."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise AssertionError(f"{path} does not start with a UTF-16LE byte-order mark")
    sections, values = [], {}
    for line in data[2:].decode("utf-16-le").split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            sections.append(line[1:-1])
        elif "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            if key in values:
                raise AssertionError(f"key {key} twice in {path}")
            values[key] = value
    return sections, values


# ---------------------------------------------------------------------------------------------
# The session

session: WineSession


def setUpModule():
    global session
    session = WineSession().open()


def tearDownModule():
    session.close()


class Machine:
    """Where the installer puts things in the session's prefix, on the host and for Windows."""

    def __init__(self) -> None:
        out = session.wine_run(["wine", "cmd", "/c", "echo %LOCALAPPDATA%&echo %APPDATA%"])
        local, roaming = out.stdout.decode(errors="replace").split()[:2]
        self.default_dir = local + r"\Programs\QZ Mouse"
        self.shortcut = roaming + r"\Microsoft\Windows\Start Menu\Programs\QZ Mouse.lnk"

    @staticmethod
    def host(path: str) -> str:
        drive, rest = path.split(":", 1)
        return os.path.join(session.prefix, f"drive_{drive.lower()}", *rest.strip("\\").split("\\"))

    def files(self, folder: str) -> list[str]:
        host = self.host(folder)
        return sorted(os.listdir(host)) if os.path.isdir(host) else []


def run_value() -> "str | None":
    values = session.reg_query(RUN_KEY) or {}
    return values["QZ Mouse"][1] if "QZ Mouse" in values else None


def settings() -> "dict[str, int] | None":
    values = session.reg_query(SETTINGS_KEY)
    return None if values is None else {k: v for k, (_, v) in values.items() if k in SETTINGS}


def visible_windows(title: str) -> list[int]:
    """Shown windows with this title; the installer's wizard pads its title with a blank."""
    pattern = "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title) + " ?$"
    found = session.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
    return [int(w) for w in found.split()]


def press_until(window: int, keys: str, done, what: str, timeout: float = 60) -> None:
    """Clicks the middle of `window` and presses `keys` until `done()` holds."""

    def probe() -> bool:
        if done():
            return True
        try:
            x, y, width, height = session.window_geometry(window)
        except HarnessError:  # it has just closed
            return False
        session.click(x + width // 2, y + height // 2)
        session.key(keys)
        return False

    poll(probe, timeout, what, interval=1.5)


def wait_uninstaller_done(folder: str) -> None:
    """The uninstaller copies itself away and starts the copy with "_?=<folder>", NSIS's
    switch for the folder to remove; the copy does the work after the started one has ended.
    Done: the folder has gone (so the copy has run) and the copy has ended."""

    def done() -> bool:
        return (not os.path.exists(Machine.host(folder)) and
                not [p for p in session.processes() if "_?=" in p.cmdline])

    poll(done, 120, f"the uninstaller to remove {folder} and end")


def start_from_run_value() -> int:
    """Starts the program with the command the Run value holds, as the logon does; returns the
    process id once its property window exists, hidden."""
    command = run_value()
    match = re.fullmatch(r'"([^"]+)" (/hide)', command or "")
    if not match:
        raise AssertionError(f"Run value {command!r} is not '\"<program>\" /hide'")
    session.start(match.group(1), match.group(2))
    (process,) = session.wait_running(EXE, 1)
    session.wait_window(WINDOW_TITLE)  # the window exists: the start sequence has run
    poll(lambda: not visible_windows(WINDOW_TITLE), 30, "the property window to stay hidden")
    return process.pid


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.installer = installer_exe()
        cls.version = version_of_installer(cls.installer)
        cls.program = os.path.join(os.path.dirname(cls.installer), EXE)
        cls.sample = os.path.join(os.path.dirname(cls.installer), "language.ini.sample")
        cls.work = tempfile.mkdtemp(prefix="qz-installer-")
        cls.old_installer = build_old_installer(cls.work, cls.program, cls.sample)
        cls.machine = Machine()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def install(self, installer: str, *args: str) -> None:
        self.assertEqual(session.run(installer, "/S", *args, timeout=180), 0, installer)

    def uninstall_silently(self, folder: str) -> None:
        self.assertEqual(session.run(self.machine.host(folder + r"\uninstall.exe"), "/S"), 0)
        wait_uninstaller_done(folder)

    def assert_installed(self, folder: str, version: tuple[int, int, int],
                         user_files: tuple[str, ...] = ()) -> None:
        m = self.machine
        self.assertEqual(m.files(folder),
                         sorted([EXE, "language.ini.sample", "uninstall.exe", *user_files]))
        self.assertEqual(exe_version(m.host(folder + "\\" + EXE)), (*version, 0))
        self.assertEqual(run_value(), f'"{folder}\\{EXE}" /hide')
        with open(m.host(m.shortcut), "rb") as f:
            link = f.read()
        self.assertTrue(f"{folder}\\{EXE}".encode("utf-16-le") in link or
                        f"{folder}\\{EXE}".encode() in link, "the shortcut starts the program")
        entry = session.reg_query(UNINSTALL_KEY)
        self.assertIsNotNone(entry)
        self.assertEqual(entry["DisplayName"][1], "QZ Mouse")
        self.assertEqual(entry["DisplayVersion"][1], ".".join(map(str, version)))
        self.assertEqual(entry["InstallLocation"][1], folder)
        self.assertEqual(entry["UninstallString"][1], f'"{folder}\\uninstall.exe"')

    def assert_removed(self, folder: str) -> None:
        self.assertFalse(os.path.exists(self.machine.host(folder)))
        self.assertFalse(os.path.exists(self.machine.host(self.machine.shortcut)))
        self.assertIsNone(run_value())
        self.assertIsNone(session.reg_query(UNINSTALL_KEY))
        self.assertEqual(session.running(EXE), [])

    def test_1_install_run_upgrade_and_uninstall_silently(self):
        m, folder = self.machine, self.machine.default_dir
        for name, value in SETTINGS.items():
            session.reg_add(SETTINGS_KEY, name, "REG_DWORD", value)

        # A fresh silent install puts everything in place and starts nothing.
        self.install(self.old_installer)
        self.assert_installed(folder, OLD_VERSION)
        self.assertEqual(session.running(EXE), [])

        # The sample language file lists every key with its English text and is not in use.
        sections, values = read_sample(m.host(folder + r"\language.ini.sample"))
        self.assertEqual(sections, ["LANG"])
        expected_keys = ({f"func_str{n}" for n in range(75)} | {"tray_str0", "tray_str1"} |
                         {f"bt_str{n}" for n in range(5)} | {f"pf_str{n}" for n in range(10)})
        self.assertEqual(set(values), expected_keys)
        for key, text in [("func_str0", "No function"), ("func_str58", "Ctrl-C"),
                          ("func_str74", "Quick Office"), ("tray_str0", "Property"),
                          ("tray_str1", "Exit"), ("bt_str0", "Restore to default"),
                          ("bt_str4", "Apply"), ("pf_str0", "Application"),
                          ("pf_str1", "All applications")]:
            self.assertEqual(values[key], text, key)

        # The logon command starts one hidden instance.
        old_pid = start_from_run_value()
        # The user's own language file (the renamed sample) must survive the upgrade.
        shutil.copy(m.host(folder + r"\language.ini.sample"), m.host(folder + r"\language.ini"))

        # The upgrade ends the running copy and starts the new one, hidden; settings stay.
        self.install(self.installer)
        (process,) = session.wait_running(EXE, 1)
        self.assertNotEqual(process.pid, old_pid)
        self.assertIn(f"{folder}\\{EXE}".lower(), process.cmdline.lower())
        self.assertIn("/hide", process.cmdline)
        self.assert_installed(folder, self.version, user_files=("language.ini",))
        session.wait_window(WINDOW_TITLE)
        poll(lambda: not visible_windows(WINDOW_TITLE), 30, "the property window to stay hidden")
        self.assertEqual(len(session.running(EXE)), 1)
        self.assertEqual(settings(), SETTINGS)

        # A silent uninstall ends the program, removes everything it installed and the user's
        # language file, and, not asked, keeps the settings.
        self.uninstall_silently(folder)
        self.assert_removed(folder)
        self.assertEqual(settings(), SETTINGS)

    def test_2_install_elsewhere_then_uninstall_removing_settings(self):
        m, folder = self.machine, r"C:\QZTools"
        for name, value in SETTINGS.items():
            session.reg_add(SETTINGS_KEY, name, "REG_DWORD", value)
        self.install(self.old_installer)
        language = b"\xff\xfe" + "[LANG]\r\ntray_str1=Quit\r\n".encode("utf-16-le")
        with open(m.host(m.default_dir + r"\language.ini"), "wb") as f:
            f.write(language)

        # An upgrade into another folder (/D= takes it as the last argument, unquoted) leaves
        # one installed copy: the old folder goes, the user's language file moves along.
        self.install(self.installer, "/D=" + folder)
        self.assertFalse(os.path.exists(m.host(m.default_dir)))
        self.assert_installed(folder, self.version, user_files=("language.ini",))
        with open(m.host(folder + r"\language.ini"), "rb") as f:
            self.assertEqual(f.read(), language)

        uninstaller = session.start(self.machine.host(folder + r"\uninstall.exe"))
        (wizard,) = poll(lambda: visible_windows(UNINSTALL_TITLE), 60, "the uninstaller's window")
        # Each key goes to a window just clicked (in its middle, on no control), and is pressed
        # until it shows its effect: a press before the window takes the keyboard is lost. A
        # repeat is harmless: Alt+U is the confirmation page's "Uninstall", which the question
        # does not have; "y" answers the question ("Yes"); Enter closes the last page.
        press_until(wizard, "alt+u", lambda: len(visible_windows(UNINSTALL_TITLE)) == 2,
                    "the question about the settings")
        (question,) = set(visible_windows(UNINSTALL_TITLE)) - {wizard}
        press_until(question, "y", lambda: visible_windows(UNINSTALL_TITLE) == [wizard],
                    "the question to be answered")
        press_until(wizard, "Return", lambda: not visible_windows(UNINSTALL_TITLE),
                    "the uninstaller to close")
        uninstaller.wait(60)
        wait_uninstaller_done(folder)
        self.assert_removed(folder)
        self.assertIsNone(session.reg_query(SETTINGS_KEY))

    def test_3_install_changes_nothing_when_the_running_copy_will_not_end(self):
        m, folder = self.machine, self.machine.default_dir
        self.install(self.old_installer, "/D=" + folder)
        # A program of the same name that knows nothing of "/close".
        stubborn_dir = os.path.join(session.work, "elsewhere")
        os.makedirs(stubborn_dir, exist_ok=True)
        stubborn = os.path.join(stubborn_dir, EXE)
        shutil.copy(target_exe(), stubborn)
        session.start(stubborn, "--log", windows_path(os.path.join(stubborn_dir, "log")))
        session.wait_running(EXE, 1)

        self.assertEqual(session.run(self.installer, "/S", timeout=300), ABORTED_BY_SCRIPT)
        self.assertEqual(exe_version(m.host(folder + "\\" + EXE)), (*OLD_VERSION, 0))
        self.assertEqual(session.reg_query(UNINSTALL_KEY)["DisplayVersion"][1],
                         ".".join(map(str, OLD_VERSION)))
        self.assertEqual(len(session.running(EXE)), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
