"""Helpers for end-to-end tests of qzmouse.exe on top of the harness: the program in a folder of
its own (so a test can put a language.ini beside it), the probe that reads what the user sees,
and the tray icon in the virtual desktop's taskbar."""

from __future__ import annotations

import os
import shutil
import subprocess
import unittest
from typing import Optional

import harness
from harness import HarnessError, WineSession, poll

TITLE = "Orvo mouse driver v1.1"
EXE = "qzmouse.exe"
SETTINGS_KEY = "HKCU\\SOFTWARE\\QZ Mouse"
SCREEN_W, SCREEN_H = harness.SCREEN


def _resource_ids() -> dict[str, int]:
    """The program's resource and control ids by name, from their one home, resource.h."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "program",
                        "resource.h")
    ids = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "#define":
                try:
                    ids[parts[1]] = int(parts[2], 0)
                except ValueError:
                    pass
    return ids


IDS = _resource_ids()


def probe_exe() -> str:
    return os.path.abspath(harness._built_exe("QZ_PROBE_EXE", "qz_probe.exe"))


def install_program(s: WineSession, folder: str = "app", language_ini: Optional[str] = None) -> str:
    """Copies qzmouse.exe into <work>/<folder>, with `language_ini` (text, written UTF-16LE with a
    byte-order mark) beside it; returns the copy's host path."""
    target = os.path.join(s.work, folder)
    os.makedirs(target, exist_ok=True)
    exe = os.path.join(target, EXE)
    shutil.copyfile(os.path.abspath(harness.program_exe()), exe)
    ini = os.path.join(target, "language.ini")
    if language_ini is not None:
        with open(ini, "wb") as f:
            f.write(b"\xff\xfe" + language_ini.replace("\n", "\r\n").encode("utf-16-le"))
    elif os.path.exists(ini):
        os.remove(ini)
    return exe


def probe(s: WineSession, *args: str) -> list[dict[str, str]]:
    """Runs qz_probe.exe and parses its records: each a dict with "kind" and its fields."""
    program = s.start(probe_exe(), *args)
    program.wait()
    records = []
    for line in program.output().splitlines():
        parts = line.rstrip("\r").split("\t")
        if not parts or not parts[0]:
            continue
        record = {"kind": parts[0]}
        for part in parts[1:]:
            key, _, value = part.partition("=")
            record[key] = value
        records.append(record)
    return records


def window(s: WineSession) -> Optional[dict[str, str]]:
    """The property window's record (visible, foreground, rect, focus) or None."""
    for r in probe(s, "dump", TITLE):
        if r["kind"] == "window":
            return r
    return None


def controls(s: WineSession) -> dict[int, dict[str, str]]:
    return {int(r["id"]): r for r in probe(s, "dump", TITLE) if r["kind"] == "control"}


def shown(record: Optional[dict[str, str]]) -> bool:
    """A window the user can see: visible and of a non-zero size."""
    if not record or record.get("visible") != "1":
        return False
    left, top, right, bottom = (int(v) for v in record["rect"].split(","))
    return right > left and bottom > top


def wait_window_shown(s: WineSession, timeout: float = harness.WINDOW) -> dict[str, str]:
    return poll(lambda: (lambda w: w if shown(w) else None)(window(s)), timeout,
                "the property window to be shown")


def wait_window_hidden(s: WineSession, timeout: float = harness.WINDOW) -> None:
    poll(lambda: not shown(window(s)), timeout, "the property window to be hidden")


def center(rect: str) -> tuple[int, int]:
    left, top, right, bottom = (int(v) for v in rect.split(","))
    return (left + right) // 2, (top + bottom) // 2


# The notification area is drawn by the taskbar at the bottom right of the virtual desktop; our
# icon is the only one there. These are the taskbar's rows and the columns the icons use.
TRAY_AREA = (SCREEN_W - 80, SCREEN_H - 20, SCREEN_W, SCREEN_H)


def tray_icon_box(s: WineSession) -> Optional[tuple[int, int, int, int]]:
    """Bounding box of the pixels in the notification area that differ from the taskbar's own
    colour, or None when no icon is drawn there."""
    shot = s.screenshot()
    x0, y0, x1, y1 = TRAY_AREA
    result = subprocess.run(
        ["convert", shot, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "-depth", "8", "txt:-"],
        capture_output=True, text=True, timeout=60, check=True)
    os.remove(shot)
    pixels = []
    for line in result.stdout.splitlines()[1:]:
        coords, _, rest = line.partition(":")
        x, y = (int(v) for v in coords.split(","))
        colour = rest.split()[0]
        pixels.append((x, y, colour))
    if not pixels:
        return None
    # The taskbar's colour is the most common one in the area.
    counts: dict[str, int] = {}
    for _, _, c in pixels:
        counts[c] = counts.get(c, 0) + 1
    background = max(counts, key=counts.get)
    xs = [x for x, y, c in pixels if c != background and 2 <= y <= (y1 - y0) - 2]
    ys = [y for x, y, c in pixels if c != background and 2 <= y <= (y1 - y0) - 2]
    if len(xs) < 20:  # an icon has many pixels; a stray border line does not count
        return None
    return x0 + min(xs), y0 + min(ys), x0 + max(xs), y0 + max(ys)


def wait_tray_icon(s: WineSession, present: bool = True,
                   timeout: float = harness.WINDOW) -> Optional[tuple[int, int]]:
    """Waits for the tray icon to be drawn (or gone); returns its centre when present."""
    def probe_icon():
        box = tray_icon_box(s)
        if present and box:
            return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        if not present and not box:
            return True
        return None
    found = poll(probe_icon, timeout, "the tray icon to " + ("show" if present else "go"))
    return found if present else None


def close_running(s: WineSession, exe: str) -> None:
    """Ends a running instance with "/close" and waits until no qzmouse.exe runs."""
    if s.running(EXE):
        s.run(exe, "/close")
    s.wait_gone(EXE)


class ProgramTestCase(unittest.TestCase):
    """One Wine session and one copy of the program for a test class; each test starts and ends
    with no instance running."""

    @classmethod
    def setUpClass(cls):
        cls.s = WineSession().open()
        cls.exe = install_program(cls.s)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        close_running(self.s, self.exe)

    def tearDown(self):
        close_running(self.s, self.exe)


class Screen:
    """One screenshot, readable pixel by pixel as (r, g, b)."""

    def __init__(self, s: harness.WineSession, keep_as: Optional[str] = None) -> None:
        folder = os.environ.get("QZ_E2E_SHOTS")
        path = None
        if keep_as:
            if folder:
                os.makedirs(folder, exist_ok=True)
                path = os.path.join(folder, keep_as)
            else:
                path = os.path.join(s.work, keep_as)
        self.path = s.screenshot(path)
        self.width, self.height = harness.png_size(self.path)
        self.data = subprocess.run(["convert", self.path, "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True, timeout=60).stdout
        if not keep_as:
            os.remove(self.path)

    def at(self, x: int, y: int) -> tuple[int, int, int]:
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def bounds(self, area: tuple[int, int, int, int], pick) -> Optional[tuple[int, int, int, int]]:
        """Bounding box (right and bottom exclusive) of the pixels in `area` that `pick` takes."""
        xs, ys = [], []
        for y in range(area[1], area[3]):
            for x in range(area[0], area[2]):
                if pick(self.at(x, y)):
                    xs.append(x)
                    ys.append(y)
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


__all__ = ["HarnessError", "WineSession", "poll"]
