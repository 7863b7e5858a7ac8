"""The two tool windows as a user meets them: a mouse button assigned "Quick Office" opens the
strip at the pointer and holds the pointer in it; one assigned the magnifier (code 37, which only
a stored setting can hold) shows the screen around the pointer enlarged twice. Buttons: xdotool 8
is Button 4th (X button 1), 9 is Button 5th (X button 2).

Screenshots go to $QZ_E2E_SHOTS when it names a folder (else into the session's scratch folder)."""

from __future__ import annotations

import time
import unittest
from typing import Optional

import harness
import qz
from harness import poll

QUICK_OFFICE_BUTTON, MAGNIFIER_BUTTON = 8, 9
SETTINGS = {"B4": 38, "B4_mod": 38, "B5": 37}  # Button 4th "Quick Office", Button 5th magnifier
MAGNIFIER_CAPTION = "Magnifier (x2)  (ratio: Ctrl+scroll)"
FULL_SCREEN = (0, 0, qz.SCREEN_W, qz.SCREEN_H)  # the pointer is free

# The strip, in client coordinates: symbol i spans x 14 + 44i to 46 + 44i and y 8 to 40; the name
# of the lit symbol is centred on x = 120, y = 53.
STRIP_SIZE = (240, 64)
NAME_BAND = (4, 45, 236, 62)


def symbol_centre(i: int) -> tuple[int, int]:
    return 30 + 44 * i, 24


def rect(text: str) -> tuple[int, int, int, int]:
    left, top, right, bottom = (int(v) for v in text.split(","))
    return left, top, right, bottom


def white(c: tuple[int, int, int]) -> bool:
    return min(c) > 200


def dark(c: tuple[int, int, int]) -> bool:
    return max(c) < 60


class Tools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = harness.WineSession().open()
        cls.exe = qz.install_program(cls.s)
        cls.s.reg_delete(qz.SETTINGS_KEY)
        for name, value in SETTINGS.items():
            cls.s.reg_add(qz.SETTINGS_KEY, name, "REG_DWORD", value)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        if not self.s.running(qz.EXE):
            self.s.start(self.exe)
            self.s.wait_running(qz.EXE)
            qz.wait_window_shown(self.s)
            time.sleep(2.5)  # the start timers have run

    def tearDown(self):
        # Leave both tools hidden and the pointer free for the next test, or end the program.
        if not self.s.running(qz.EXE):
            return
        try:
            for window in (self.strip(), self.magnifier()):
                if window["visible"] == "1":
                    raise harness.HarnessError("a tool window is still shown")
            if self.cursor()[1] != FULL_SCREEN:
                raise harness.HarnessError("the pointer is still confined")
        except harness.HarnessError:
            qz.close_running(self.s, self.exe)

    # -- helpers ------------------------------------------------------------------------------

    def tool_windows(self) -> list[dict[str, str]]:
        return [r for r in qz.probe(self.s, "windows")
                if r["exe"] == qz.EXE and r["class"] == "#32770" and r["text"] != qz.TITLE]

    def strip(self) -> dict[str, str]:
        found = [r for r in self.tool_windows() if r["text"] == ""]
        self.assertEqual(len(found), 1, "one Quick Office strip")
        return found[0]

    def magnifier(self) -> dict[str, str]:
        found = [r for r in self.tool_windows() if r["text"].startswith("Magnifier")]
        self.assertEqual(len(found), 1, "one magnifier")
        return found[0]

    def wait_visible(self, which, visible: bool) -> dict[str, str]:
        name = which.__name__
        return poll(lambda: (lambda w: w if (w["visible"] == "1") == visible else None)(which()),
                    harness.WINDOW, f"the {name} {'shown' if visible else 'hidden'}",
                    interval=0.2)

    def cursor(self) -> tuple[tuple[int, int], tuple[int, int, int, int]]:
        r = qz.probe(self.s, "cursor")[0]
        x, y = (int(v) for v in r["pos"].split(","))
        return (x, y), rect(r["clip"])

    def press(self, button: int, at: tuple[int, int]) -> None:
        self.s.move(*at)
        poll(lambda: self.cursor()[0] == at, harness.WINDOW, f"the pointer at {at}")
        self.s.click(*at, button=button)

    def wait_name(self, corner: tuple[int, int], shown: bool) -> Optional[tuple]:
        """Waits until the strip shows a name under its symbols (or none); its white box."""
        area = (corner[0] + NAME_BAND[0], corner[1] + NAME_BAND[1],
                corner[0] + NAME_BAND[2], corner[1] + NAME_BAND[3])
        return poll(lambda: (lambda b: (b or True) if (b is not None) == shown else None)(
            qz.Screen(self.s).bounds(area, white)), harness.WINDOW,
            "a name under the symbols" if shown else "no name under the symbols", interval=0.3)

    # -- Quick Office -------------------------------------------------------------------------

    def test_quick_office_opens_at_the_pointer_holds_it_and_lights_the_symbol_under_it(self):
        self.press(QUICK_OFFICE_BUTTON, (500, 400))
        strip = self.wait_visible(self.strip, True)
        corner = (380, 368)  # the pointer less (120, 32)
        self.assertEqual(rect(strip["rect"]), corner + (corner[0] + 240, corner[1] + 64))
        self.assertEqual(rect(strip["client"]), rect(strip["rect"]), "no caption, no border")
        self.assertEqual(strip["topmost"], "1", "kept above other windows")
        self.assertEqual(self.cursor()[1], (382, 370, 617, 429),
                         "the pointer held in the strip less 2 pixels left and top, 3 right and "
                         "bottom")

        # The pointer moves on the middle symbol: lit, with its name centred under the symbols.
        # (Until the pointer moves, the strip shows the symbol lit when it last closed.)
        self.s.move(501, 401)
        word = self.wait_name(corner, True)
        qz.Screen(self.s, "quick-office-word.png")
        self.assertAlmostEqual((word[0] + word[2]) / 2, corner[0] + 120, delta=3)
        self.assertAlmostEqual((word[1] + word[3]) / 2, corner[1] + 53, delta=3)
        # Over the first symbol another, longer name.
        self.s.move(corner[0] + symbol_centre(0)[0], corner[1] + symbol_centre(0)[1])
        access = poll(lambda: (lambda b: b if b and b != word else None)(
            self.wait_name(corner, True)), harness.WINDOW, "another name")
        self.assertAlmostEqual((access[0] + access[2]) / 2, corner[0] + 120, delta=3)
        self.assertGreater(access[2] - access[0], word[2] - word[0],
                           "Office Access is longer than Office Word")
        # In the gap between two symbols nothing is lit and no name shows.
        self.s.move(corner[0] + 52, corner[1] + 24)
        self.wait_name(corner, False)
        # Over a symbol again, then far outside the strip: the pointer stays held in the strip,
        # which sees it stop at its right edge, beside every symbol, so the name goes.
        self.s.move(corner[0] + symbol_centre(1)[0], corner[1] + symbol_centre(1)[1])
        self.wait_name(corner, True)
        self.s.move(1000, 400)
        self.wait_name(corner, False)
        self.assertEqual(self.strip()["visible"], "1")

        self.s.key("Escape")
        self.wait_visible(self.strip, False)
        poll(lambda: self.cursor()[1] == FULL_SCREEN, harness.WINDOW, "the pointer released")

    def test_quick_office_closes_on_a_second_press_and_on_a_click(self):
        self.press(QUICK_OFFICE_BUTTON, (60, 20))
        strip = self.wait_visible(self.strip, True)
        self.assertEqual(rect(strip["rect"])[:2], (0, 0), "the corner raised to the screen's")
        self.s.click(60, 20, button=QUICK_OFFICE_BUTTON)
        self.wait_visible(self.strip, False)
        poll(lambda: self.cursor()[1] == FULL_SCREEN, harness.WINDOW, "the pointer released")

        self.press(QUICK_OFFICE_BUTTON, (700, 500))
        self.wait_visible(self.strip, True)
        self.assertEqual(rect(self.strip()["rect"])[:2], (580, 468))
        # A click far away lands in the strip, beside the symbols, where the pointer is held.
        self.s.click(100, 100)
        self.wait_visible(self.strip, False)
        poll(lambda: self.cursor()[1] == FULL_SCREEN, harness.WINDOW, "the pointer released")
        self.assertEqual(len(self.s.running(qz.EXE)), 1)

    def test_quick_office_holds_the_pointer_after_a_hidden_start_and_frees_it_at_exit(self):
        # Started as at logon ("/hide"), the strip holds the pointer as after a normal start.
        qz.close_running(self.s, self.exe)
        self.s.start(self.exe, "/hide")
        self.s.wait_running(qz.EXE)
        poll(lambda: (lambda w: w is not None and w["visible"] == "0")(qz.window(self.s)),
             harness.WINDOW, "the property window, titled and hidden")
        self.press(QUICK_OFFICE_BUTTON, (500, 400))
        self.wait_visible(self.strip, True)
        poll(lambda: self.cursor()[1] == (382, 370, 617, 429), harness.WINDOW,
             "the pointer held in the strip")
        # The program ends while the strip shows: the pointer is free again.
        self.assertEqual(self.s.run(self.exe, "/close"), 0)
        self.s.wait_gone(qz.EXE)
        poll(lambda: self.cursor()[1] == FULL_SCREEN, harness.WINDOW, "the pointer released")

    def test_quick_office_frees_the_pointer_when_it_loses_the_front_or_is_hidden_by_the_system(
            self):
        # Each time the front stays with the program's own thread, so the system keeps the
        # confinement (Wine drops it only when another thread takes the front): only the strip
        # can free the pointer, or it stays trapped in a strip the user cannot use or see.
        pointer = (500, 400)
        held = (382, 370, 617, 429)

        def show_strip() -> dict[str, str]:
            self.press(QUICK_OFFICE_BUTTON, pointer)
            strip = self.wait_visible(self.strip, True)
            poll(lambda: self.cursor()[1] == held, harness.WINDOW, "the pointer held")
            return strip

        def wait_free(why: str) -> None:
            poll(lambda: self.cursor()[1] == FULL_SCREEN, harness.WINDOW,
                 lambda: f"the pointer released {why}; it is held in {self.cursor()[1]}")

        # The property window comes to the front, as a switch by keyboard brings it.
        show_strip()
        self.assertEqual(qz.probe(self.s, "activate", qz.TITLE)[0]["done"], "1")
        wait_free("when the property window took the front")
        self.s.click(*pointer, button=QUICK_OFFICE_BUTTON)
        self.wait_visible(self.strip, False)

        # The system hides the strip as it hides the popups of a minimised owner: nothing else
        # is activated, the hidden strip stays in front.
        strip = show_strip()
        self.assertEqual(qz.probe(self.s, "hide", strip["hwnd"])[0]["done"], "1")
        self.wait_visible(self.strip, False)
        wait_free("when the system hid the strip")

        # The property window minimised: the strip goes with it.
        show_strip()
        minimise = qz.probe(self.s, "send", qz.TITLE, str(0x0112), str(0xF020))  # SC_MINIMIZE
        self.assertEqual(minimise[0]["sent"], "1")
        self.wait_visible(self.strip, False)
        wait_free("when the property window was minimised")
        qz.close_running(self.s, self.exe)  # the next test starts with the window shown

    # -- the magnifier ------------------------------------------------------------------------

    def test_magnifier_toggles_and_shows_the_pointer_surroundings_enlarged_twice(self):
        # The pointer rests on the property window's mouse picture, away from the magnifier.
        pointer = (130, 200)
        self.press(MAGNIFIER_BUTTON, pointer)
        magnifier = self.wait_visible(self.magnifier, True)
        self.assertEqual(magnifier["text"], MAGNIFIER_CAPTION)
        self.assertEqual(magnifier["topmost"], "1", "kept above other windows")
        left, top, right, bottom = rect(magnifier["client"])
        self.assertFalse(left <= pointer[0] < right and top <= pointer[1] < bottom)

        # The client area shows the area of (width / 2 + 1) x (height / 2 + 1) pixels centred
        # on the pointer, each pixel a 2 x 2 block. The pointer image is left out of the
        # comparison: the screenshot has no pointer, the magnifier draws it at its centre.
        w, h = (right - left) // 2 + 1, (bottom - top) // 2 + 1
        source = (pointer[0] - w // 2, pointer[1] - h // 2)
        mismatches: list = []

        def magnified(screen: Screen) -> bool:
            mismatches[:] = []
            for j in range(0, h // 2 - 4, 3):  # the upper half: the pointer hangs below
                for i in range(0, w - 1, 3):
                    want = screen.at(source[0] + i, source[1] + j)
                    for dx, dy in ((0, 0), (1, 1)):
                        got = screen.at(left + 2 * i + dx, top + 2 * j + dy)
                        if got != want:
                            mismatches.append(((i, j), got, want))
            return not mismatches

        screen = poll(lambda: (lambda sc: sc if magnified(sc) else None)(qz.Screen(self.s)),
                      harness.WINDOW, lambda: f"the magnified picture; {len(mismatches)} "
                      f"pixels differ, first {mismatches[:3]}", interval=0.5)
        qz.Screen(self.s, "magnifier.png")
        # The pointer's outline where the hotspot lands: the centre of the source area.
        centre = (left + 2 * (w // 2), top + 2 * (h // 2))
        drawn = screen.bounds((centre[0] - 4, centre[1] - 4, centre[0] + 40, centre[1] + 60), dark)
        self.assertIsNotNone(drawn, "no pointer drawn at the centre")
        self.assertLessEqual(abs(drawn[0] - centre[0]) + abs(drawn[1] - centre[1]), 8)
        self.assertIsNone(screen.bounds((pointer[0] - 2, pointer[1] - 2, pointer[0] + 20,
                                         pointer[1] + 20), dark), "the screen itself is light")

        # A second press hides it; the next shows it again where it was; its close box hides it.
        self.s.click(*pointer, button=MAGNIFIER_BUTTON)
        self.wait_visible(self.magnifier, False)
        self.s.click(*pointer, button=MAGNIFIER_BUTTON)
        again = self.wait_visible(self.magnifier, True)
        self.assertEqual(again["rect"], magnifier["rect"])
        self.s.click(right - 10, top - 11)  # the caption's close box
        self.wait_visible(self.magnifier, False)
        self.assertEqual(len(self.s.running(qz.EXE)), 1, "the close box only hides it")


if __name__ == "__main__":
    unittest.main(verbosity=2)
