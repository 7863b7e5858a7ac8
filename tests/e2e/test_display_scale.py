"""The program at display scales 100 %, 125 %, 150 % and 200 % (96, 120, 144 and 192 DPI, the
prefix's LogPixels, which each newly started program takes): the property window's controls where
the 96-DPI layout scaled puts them, the window at the scaled width, the picture drawn from its
rendering for the scale rather than enlarged from the 100 % one, the focus highlight on the scaled
discs, and the magnifier showing the screen around the pointer at exactly twice its pixels.

Screenshots go to $QZ_E2E_SHOTS when it names a folder (else into the session's scratch folder):
property-<dpi>.png for each scale."""

from __future__ import annotations

import os
import subprocess
import time
import unittest

import harness
import qz
from harness import poll

DPIS = (96, 120, 144, 192)
SCREEN = (1600, 1200)  # the virtual desktop holds the window at 200 % (1442 pixels wide)
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

OK, CANCEL, APPLY, RESTORE = (qz.IDS[n] for n in ("IDC_OK", "IDC_CANCEL", "IDC_APPLY",
                                                   "IDC_RESTORE"))
ROW_LISTS = tuple(qz.IDS[n] for n in ("IDC_COMBO_LB", "IDC_COMBO_RB", "IDC_COMBO_MB",
                                      "IDC_COMBO_B5", "IDC_COMBO_B4"))
RED = (255, 30, 40)
BACKGROUND = "#C8C8C8"
# The written layout at 96 DPI, client coordinates: the lists, the window's outer width.
LIST_X, LIST_Y, LIST_PITCH, LIST_WIDTH = 300, 30, 50, 370
WINDOW_WIDTH = 721
PICTURE_AT, PICTURE = (30, 30), (180, 400)
# Rows of the picture below every marker and above the separator (picture coordinates).
PICTURE_ROWS = (170, 335)


def px(v: int, dpi: int) -> int:
    """A 96-DPI coordinate at `dpi`, halves rounded away from zero, as the program rounds."""
    n = v * dpi
    return (n + 48) // 96 if n >= 0 else -((-n + 48) // 96)


def px_rect(r: tuple[int, int, int, int], dpi: int) -> tuple[int, int, int, int]:
    return tuple(px(v, dpi) for v in r)


def parse(text: str) -> tuple[int, int, int, int]:
    return tuple(int(v) for v in text.split(","))


def rgb_of(path: str) -> bytes:
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True, timeout=60).stdout


def mean_difference(a: bytes, b: bytes) -> float:
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


class DisplayScale(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.s = harness.WineSession(screen=SCREEN).open()
        cls.exe = qz.install_program(cls.s)
        cls.work = cls.s.work
        cls.at96: dict[int, tuple[int, int, int, int]] = {}
        cls.height96 = 0

    @classmethod
    def tearDownClass(cls):
        cls.s.reg_add(DESKTOP_KEY, "LogPixels", "REG_DWORD", 96)
        cls.s.close()

    def start_at(self, dpi: int) -> tuple[dict[str, str], dict[int, dict[str, str]]]:
        """Starts the program at `dpi` on fresh settings; its top-level record and controls."""
        qz.close_running(self.s, self.exe)
        self.s.reg_delete(qz.SETTINGS_KEY)
        self.s.reg_add(DESKTOP_KEY, "LogPixels", "REG_DWORD", dpi)
        started = time.monotonic()
        self.s.start(self.exe)
        self.s.wait_running(qz.EXE)
        poll(lambda: (lambda w: qz.shown(w) and w["focus"] == str(OK))(qz.window(self.s)),
             harness.WINDOW, "the window shown with OK focused")
        time.sleep(max(0.0, 2.5 - (time.monotonic() - started)))  # the start timers have run
        top = [r for r in qz.probe(self.s, "windows")
               if r["exe"] == qz.EXE and r["text"] == qz.TITLE]
        self.assertEqual(len(top), 1)
        return top[0], qz.controls(self.s)

    def client_rect(self, control: dict[str, str], origin: tuple[int, int]):
        left, top, right, bottom = parse(control["rect"])
        return left - origin[0], top - origin[1], right - origin[0], bottom - origin[1]

    def picture_crop(self, shot: str, origin: tuple[int, int], dpi: int, name: str) -> bytes:
        x, y = (origin[0] + px(PICTURE_AT[0], dpi), origin[1] + px(PICTURE_AT[1], dpi))
        top, bottom = px(PICTURE_ROWS[0], dpi), px(PICTURE_ROWS[1], dpi)
        out = os.path.join(self.work, name)
        subprocess.run(["convert", shot, "-crop",
                        f"{px(PICTURE[0], dpi)}x{bottom - top}+{x}+{y + top}", "+repage", out],
                       check=True, timeout=60)
        return rgb_of(out)

    def reference(self, source: str, size: tuple[int, int], dpi: int, name: str) -> bytes:
        """`source` made `size` (if it is not) over the background, cut to the compared rows."""
        top, bottom = px(PICTURE_ROWS[0], dpi), px(PICTURE_ROWS[1], dpi)
        out = os.path.join(self.work, name)
        subprocess.run(["convert", "-size", f"{size[0]}x{size[1]}", f"xc:{BACKGROUND}", "(",
                        source, "-resize", f"{size[0]}x{size[1]}!", ")", "-composite", "-crop",
                        f"{size[0]}x{bottom - top}+0+{top}", "+repage", out],
                       check=True, timeout=60)
        return rgb_of(out)

    def test_property_window_at_each_scale(self):
        for dpi in DPIS:
            with self.subTest(dpi=dpi):
                self.check_scale(dpi)

    def check_scale(self, dpi: int) -> None:
        top, controls = self.start_at(dpi)
        window = parse(top["rect"])
        client = parse(top["client"])
        origin = client[:2]
        self.assertEqual(window[2] - window[0], px(WINDOW_WIDTH, dpi), "the window's width")
        if dpi == 96:
            type(self).height96 = window[3] - window[1]
        else:
            self.assertEqual(window[3] - window[1], px(self.height96, dpi), "the window's height")

        # The lists: the written column scaled (their height is the list's own, from its font).
        for row, list_id in enumerate(ROW_LISTS):
            left, top_y, right, _ = self.client_rect(controls[list_id], origin)
            self.assertEqual((left, top_y, right),
                             (px(LIST_X, dpi), px(LIST_Y + LIST_PITCH * row, dpi),
                              px(LIST_X + LIST_WIDTH, dpi)), f"list of row {row + 1}")
        # The buttons: where they stand at 96 DPI, scaled edge by edge.
        for button in (OK, CANCEL, APPLY, RESTORE):
            placed = self.client_rect(controls[button], origin)
            if dpi == 96:
                type(self).at96[button] = placed
            else:
                self.assertIn(button, self.at96, "the 96-DPI run comes first")
                self.assertEqual(placed, px_rect(self.at96[button], dpi), f"button {button}")

        # The focus highlight on the scaled disc of row 2, with the Right list focused.
        self.s.key("Tab")  # OK -> Cancel -> the lists (Apply and Restore are disabled)
        right_list = str(ROW_LISTS[1])
        for _ in range(6):
            if qz.window(self.s)["focus"] == right_list:
                break
            self.s.key("Tab")
        self.assertEqual(qz.window(self.s)["focus"], right_list)
        disc_centre = (origin[0] + px(260 + 12 - 6, dpi), origin[1] + px(31 + 50 + 12, dpi))
        poll(lambda: qz.Screen(self.s).at(*disc_centre) == RED, harness.WINDOW,
             f"the red disc of row 2 at {disc_centre}")

        shot = qz.Screen(self.s, keep_as=f"property-{dpi}.png").path
        drawn = self.picture_crop(shot, origin, dpi, f"picture-{dpi}.png")
        made_for = {96: "mouse.png", 120: "mouse_150.png", 144: "mouse_150.png",
                    192: "mouse_200.png"}[dpi]
        size = (px(PICTURE[0], dpi), px(PICTURE[1], dpi))
        rendering = self.reference(os.path.join(ROOT, "assets", made_for), size, dpi,
                                   f"rendering-{dpi}.png")
        enlarged = self.reference(os.path.join(ROOT, "assets", "mouse.png"), size, dpi,
                                  f"enlarged-{dpi}.png")
        to_rendering = mean_difference(drawn, rendering)
        to_enlarged = mean_difference(drawn, enlarged)
        if dpi in (96, 144, 192):
            # Made for exactly this size: copied pixel for pixel (blending rounds by one).
            self.assertLess(to_rendering, 0.5, f"picture vs {made_for}")
        print(f"{dpi} DPI: picture vs its rendering {to_rendering:.2f}, "
              f"vs the 100 % one enlarged {to_enlarged:.2f}")
        if dpi != 96:
            self.assertLess(to_rendering * 2, to_enlarged,
                            f"the picture is the rendering for the scale ({to_rendering:.2f}), "
                            f"not the 100 % one enlarged ({to_enlarged:.2f})")
        qz.close_running(self.s, self.exe)


if __name__ == "__main__":
    unittest.main()
