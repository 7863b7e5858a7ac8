"""The program at display scales 100 %, 125 %, 150 % and 200 % (96, 120, 144 and 192 DPI, the
prefix's LogPixels, which each newly started program takes): the property window's controls where
the 96-DPI layout scaled puts them, the window at the scaled width, the picture drawn from its
rendering for the scale rather than enlarged from the 100 % one, the focus highlight on the scaled
discs, the Quick Office strip at the scaled size, corner and confinement with its symbols from
the rendering for the scale, and the magnifier showing the screen around the pointer at exactly
twice its pixels.

Screenshots go to $QZ_E2E_SHOTS when it names a folder (else into the session's scratch folder):
property-, strip- and magnifier-<dpi>.png for each scale."""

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
SETTINGS = {"B4": 38, "B4_mod": 38, "B5": 37}  # Button 4th "Quick Office", Button 5th magnifier
QUICK_OFFICE_BUTTON, MAGNIFIER_BUTTON = 8, 9
STRIP, STRIP_OFFSET, CELL = (240, 64), (120, 32), (14, 6, 46, 38)  # cell: the first symbol's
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
        cls.s.close()

    def start_at(self, dpi: int) -> tuple[dict[str, str], dict[int, dict[str, str]]]:
        """Starts the program at `dpi` on fresh settings; its top-level record and controls."""
        qz.close_running(self.s, self.exe)
        self.s.reg_delete(qz.SETTINGS_KEY)
        for name, value in SETTINGS.items():
            self.s.reg_add(qz.SETTINGS_KEY, name, "REG_DWORD", value)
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
        right_list = str(ROW_LISTS[1])
        for _ in range(6):  # OK -> Cancel -> the lists (Apply and Restore are disabled)
            focus = qz.window(self.s)["focus"]
            if focus == right_list:
                break
            self.s.key("Tab")
            poll(lambda: qz.window(self.s)["focus"] != focus, harness.WINDOW, "the focus to move")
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
        self.check_strip(dpi)
        self.check_magnifier(dpi)
        qz.close_running(self.s, self.exe)

    # -- the tool windows ---------------------------------------------------------------------

    def tool(self, pick) -> dict[str, str]:
        found = [r for r in qz.probe(self.s, "windows") if r["exe"] == qz.EXE and
                 r["class"] == "#32770" and r["text"] != qz.TITLE and pick(r)]
        self.assertEqual(len(found), 1)
        return found[0]

    def wait_tool(self, pick, visible: bool) -> dict[str, str]:
        return poll(lambda: (lambda w: w if (w["visible"] == "1") == visible else None)(
            self.tool(pick)), harness.WINDOW, f"a tool window {'shown' if visible else 'hidden'}",
            interval=0.2)

    def press(self, button: int, at: tuple[int, int]) -> None:
        self.s.move(*at)
        poll(lambda: qz.probe(self.s, "cursor")[0]["pos"] == f"{at[0]},{at[1]}",
             harness.WINDOW, f"the pointer at {at}")
        self.s.click(*at, button=button)

    def check_strip(self, dpi: int) -> None:
        """The strip at the scaled size and corner, the pointer held by the scaled margins, its
        symbols from the rendering made for the scale."""
        pointer = (800, 600)
        is_strip = lambda r: r["text"] == ""  # noqa: E731
        self.press(QUICK_OFFICE_BUTTON, pointer)
        strip = self.wait_tool(is_strip, True)
        corner = (pointer[0] - px(STRIP_OFFSET[0], dpi), pointer[1] - px(STRIP_OFFSET[1], dpi))
        window = (corner[0], corner[1], corner[0] + px(STRIP[0], dpi),
                  corner[1] + px(STRIP[1], dpi))
        self.assertEqual(parse(strip["rect"]), window, "the strip's rectangle")
        confined = (window[0] + px(2, dpi), window[1] + px(2, dpi), window[2] - px(3, dpi),
                    window[3] - px(3, dpi))
        clip: list = [None]

        def held() -> bool:
            clip[0] = parse(qz.probe(self.s, "cursor")[0]["clip"])
            return clip[0] == confined

        poll(held, harness.WINDOW, lambda: f"the pointer held in {confined}, not {clip[0]}")
        shot = qz.Screen(self.s, keep_as=f"strip-{dpi}.png").path
        if dpi in (144, 192):
            # The first symbol (not lit: the pointer is on the third) as rendered for the scale.
            percent = 150 if dpi == 144 else 200
            cell = px_rect(CELL, dpi)
            w, h = cell[2] - cell[0], cell[3] - cell[1]
            drawn = os.path.join(self.work, f"cell-{dpi}.png")
            subprocess.run(["convert", shot, "-crop",
                            f"{w}x{h}+{window[0] + cell[0]}+{window[1] + cell[1]}", "+repage",
                            drawn], check=True, timeout=60)
            made = os.path.join(self.work, f"cell-made-{dpi}.png")
            subprocess.run(["convert", os.path.join(ROOT, "assets",
                                                    f"quickoffice_normal_{percent}.png"),
                            "-background", "black", "-flatten", "-crop",
                            f"{w}x{h}+{cell[0]}+{cell[1]}", "+repage", made],
                           check=True, timeout=60)
            self.assertLess(mean_difference(rgb_of(drawn), rgb_of(made)), 1.0,
                            "the symbols are the rendering for the scale")
        self.s.click(*pointer, button=QUICK_OFFICE_BUTTON)
        self.wait_tool(is_strip, False)

    def check_magnifier(self, dpi: int) -> None:
        """The magnifier's client area shows the screen around the pointer, each screen pixel a
        2 x 2 block, at every scale."""
        pointer = (px(130, dpi), px(200, dpi))  # on the property window's picture
        is_magnifier = lambda r: r["text"].startswith("Magnifier")  # noqa: E731
        self.press(MAGNIFIER_BUTTON, pointer)
        magnifier = self.wait_tool(is_magnifier, True)
        left, top, right, bottom = parse(magnifier["client"])
        w, h = (right - left) // 2 + 1, (bottom - top) // 2 + 1
        source = (pointer[0] - w // 2, pointer[1] - h // 2)
        mismatches: list = []

        def magnified(screen: qz.Screen) -> bool:
            mismatches[:] = []
            for j in range(0, h // 2 - 4, 3):  # the upper half: the pointer hangs below
                for i in range(0, w - 1, 3):
                    want = screen.at(source[0] + i, source[1] + j)
                    for dx, dy in ((0, 0), (1, 1)):
                        if screen.at(left + 2 * i + dx, top + 2 * j + dy) != want:
                            mismatches.append((i, j))
            return not mismatches

        poll(lambda: magnified(qz.Screen(self.s)), harness.WINDOW,
             lambda: f"the magnified picture; {len(mismatches)} pixels differ", interval=0.5)
        qz.Screen(self.s, keep_as=f"magnifier-{dpi}.png")
        self.s.click(*pointer, button=MAGNIFIER_BUTTON)
        self.wait_tool(is_magnifier, False)


if __name__ == "__main__":
    unittest.main()
