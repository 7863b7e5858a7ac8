"""The property window as a user drives it: the slot lists chosen with real clicks, the rules that
enable and disable the controls, OK, Cancel, Apply, Restore to default, the keys that must not
close the window, the close box, the red focus highlight read from the screen, the about box and
minimising.

Screenshots go to $QZ_E2E_SHOTS when it names a folder (else into the session's scratch folder)."""

from __future__ import annotations

import time
import unittest
from typing import Callable, Optional

import harness
import qz
from harness import poll

# Ids of dialog 102.
APPLY, OK, CANCEL, RESTORE = (
    qz.IDS[n] for n in ("IDC_APPLY", "IDC_OK", "IDC_CANCEL", "IDC_RESTORE"))
LEFT, RIGHT, WHEEL, BUTTON5, BUTTON4, BUTTON6 = (
    qz.IDS[n] for n in ("IDC_COMBO_LB", "IDC_COMBO_RB", "IDC_COMBO_MB", "IDC_COMBO_B5",
                        "IDC_COMBO_B4", "IDC_COMBO_B6"))
ROW_LISTS = (LEFT, RIGHT, WHEEL, BUTTON5, BUTTON4)  # screen rows 1 to 5
DEFAULTS = {LEFT: "Left Button", RIGHT: "Right Button", WHEEL: "Wheel Button",
            BUTTON5: "Forward", BUTTON4: "Backward", BUTTON6: "No function"}
SLOT_PREFIXES = ("LB", "RB", "MB", "B4", "B5", "B6")
PAGE_DOWN_KEY, PAGE_UP_KEY = 0xE051, 0xE049  # the scan codes of the two catalogue entries

# The scene, in client coordinates: the mouse picture is 180 pixels wide, the discs of the list
# column stand at (180 + 80, DiscTop + 50 * row), 24 pixels across, with DiscTop 30 or 31 as the
# list's height rounds; the markers' 28-pixel discs have their corners on the picture. The sample
# points lie inside each disc, 8 pixels left of its centre, clear of the number.
IMAGE_WIDTH = 180
MARKERS = ((68, 52), (148, 52), (112, 82), (22, 117), (30, 152))
RED = (255, 30, 40)  # FFFF1E28, the focused row's disc and marker


def disc_point(row: int) -> tuple[int, int]:
    return IMAGE_WIDTH + 80 + 4, 30 + 50 * row + 12


def marker_point(row: int) -> tuple[int, int]:
    x, y = MARKERS[row]
    return x + 6, y + 14


class PropertyWindow(qz.ProgramTestCase):

    # -- helpers ------------------------------------------------------------------------------

    def open_window(self, **settings: int) -> dict[int, dict[str, str]]:
        """Starts the program on these stored values (nothing else stored) and waits until its
        window is shown, in front, with OK focused and the start timers done; its controls."""
        qz.close_running(self.s, self.exe)
        self.s.reg_delete(qz.SETTINGS_KEY)
        for name, value in settings.items():
            self.s.reg_add(qz.SETTINGS_KEY, name, "REG_DWORD", value)
        started = time.monotonic()
        self.s.start(self.exe)
        self.s.wait_running(qz.EXE)
        poll(lambda: (lambda w: qz.shown(w) and w["foreground"] == "1" and w["focus"] == str(OK))(
            qz.window(self.s)), harness.WINDOW, "the window in front with OK focused")
        # Timer 104 shows the window once more two seconds after the start.
        time.sleep(max(0.0, 2.5 - (time.monotonic() - started)))
        return qz.controls(self.s)

    def client_rect(self) -> tuple[int, int, int, int]:
        """The property window's client area in screen coordinates."""
        for r in qz.probe(self.s, "windows"):
            if r["exe"] == qz.EXE and r["text"] == qz.TITLE:
                left, top, right, bottom = (int(v) for v in r["client"].split(","))
                return left, top, right, bottom
        raise harness.HarnessError("no property window")

    def wait_controls(self, check: Callable[[dict[int, dict[str, str]]], bool],
                      what: str) -> dict[int, dict[str, str]]:
        last: list[dict] = [{}]

        def probe():
            last[0] = qz.controls(self.s)
            return last[0] if check(last[0]) else None

        def state() -> str:
            shown = [f"{i}: enabled={c['enabled']} {c.get('seltext', '')!r}"
                     for i, c in sorted(last[0].items()) if i in DEFAULTS or i in (APPLY, RESTORE)]
            return f"{what}; controls now: " + ", ".join(shown)

        return poll(probe, harness.WINDOW, state, interval=0.3)

    def drop_list(self) -> list[dict[str, str]]:
        return poll(lambda: (lambda r: r if r and r[0]["kind"] == "list" else None)(
            qz.probe(self.s, "droplist")), harness.WINDOW, "an open drop-down list")

    def choose(self, list_id: int, text: str) -> None:
        """Opens a slot list with a click, turns the wheel over its drop-down (up to its first
        entry, then down) until the entry shows, clicks the entry and waits until the list
        shows it."""
        self.s.click(*qz.center(qz.controls(self.s)[list_id]["rect"]))
        down = False
        for _ in range(60):
            shown = self.drop_list()
            items = [r for r in shown if r["kind"] == "item" and r["text"] == text]
            if items:
                self.s.click(*qz.center(items[0]["rect"]))
                self.wait_controls(lambda c: c[list_id]["seltext"] == text,
                                   f"list {list_id} to show {text!r}")
                return
            top = shown[0]["top"]
            down = down or top == "0"
            left, upper, right, lower = (int(v) for v in shown[0]["rect"].split(","))
            self.s.click((left + right) // 2, (upper + lower) // 2, button=5 if down else 4)
            poll(lambda: self.drop_list()[0]["top"] != top, harness.WINDOW,
                 f"the drop-down of list {list_id} to scroll (looking for {text!r})")
        self.fail(f"{text!r} not found in list {list_id}")

    def click_control(self, control_id: int) -> None:
        self.s.click(*qz.center(qz.controls(self.s)[control_id]["rect"]))

    def stored(self) -> dict[str, int]:
        values = self.s.reg_query(qz.SETTINGS_KEY) or {}
        return {name: value for name, (_, value) in values.items()}

    def assert_stays_shown(self, seconds: float = 2.0) -> None:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertTrue(qz.shown(qz.window(self.s)), "the window was closed or hidden")

    def row_colours(self, screen: Screen) -> list[tuple[tuple, tuple]]:
        """(disc colour, marker colour) of each row."""
        x0, y0, _, _ = self.client_rect()
        return [(screen.at(x0 + disc_point(r)[0], y0 + disc_point(r)[1]),
                 screen.at(x0 + marker_point(r)[0], y0 + marker_point(r)[1])) for r in range(5)]

    def wait_red_row(self, row: Optional[int], base: list[tuple[tuple, tuple]],
                     keep_as: Optional[str] = None) -> None:
        """Waits until `row` (or none) shows red and every other row its base look."""
        seen: list = []

        def probe():
            screen = qz.Screen(self.s)
            seen[:] = [self.row_colours(screen)]
            for r, (disc, marker) in enumerate(seen[0]):
                if r == row and (disc, marker) != (RED, RED):
                    return False
                if r != row and (disc, marker) != base[r]:
                    return False
            return True

        poll(probe, harness.WINDOW, lambda: f"row {row} red, the others as before; rows now "
             f"{seen[0] if seen else '?'}, base {base}", interval=0.3)
        if keep_as:
            qz.Screen(self.s, keep_as)

    # -- tests --------------------------------------------------------------------------------

    def test_fresh_settings_show_every_default_with_left_apply_and_restore_disabled(self):
        c = self.open_window()
        for list_id, text in DEFAULTS.items():
            self.assertEqual(c[list_id]["seltext"], text, f"list {list_id}")
            self.assertEqual(c[list_id]["count"], "75", f"list {list_id}: the whole catalogue")
        self.assertEqual([c[i]["enabled"] for i in (LEFT, APPLY, RESTORE)], ["0", "0", "0"],
                         "Left (the only Left Button), Apply, Restore to default")
        self.assertEqual([c[i]["enabled"] for i in (RIGHT, WHEEL, BUTTON5, BUTTON4, OK, CANCEL)],
                         ["1"] * 6)
        # No list has the focus: every disc and marker in its dark translucent base colour.
        rows = self.row_colours(qz.Screen(self.s, "property-fresh.png"))
        for r, (disc, marker) in enumerate(rows):
            self.assertNotEqual(disc, RED, f"disc {r + 1}")
            self.assertNotEqual(marker, RED, f"marker {r + 1}")
            self.assertTrue(disc[0] == disc[1] == disc[2] and 150 < disc[0] < 185,
                            f"disc {r + 1} is {disc}: grey, darker than the background")

    def test_the_last_left_button_cannot_be_taken_away(self):
        self.open_window()
        self.choose(RIGHT, "Left Button")
        c = self.wait_controls(lambda c: c[LEFT]["enabled"] == "1", "the Left list enabled")
        self.assertEqual([c[i]["enabled"] for i in (APPLY, RESTORE)], ["1", "1"])
        self.choose(LEFT, "PageDown")
        c = self.wait_controls(lambda c: c[RIGHT]["enabled"] == "0",
                               "the Right list, now the only Left Button, disabled")
        self.assertEqual(c[LEFT]["enabled"], "1")
        self.assertEqual(self.stored(), {}, "nothing saved before Apply or OK")

    def test_page_up_for_page_down_enables_apply_and_ok_saves_it(self):
        c = self.open_window(B4=1, B4_skey=PAGE_DOWN_KEY)
        self.assertEqual(c[BUTTON4]["seltext"], "PageDown")
        self.assertEqual(c[APPLY]["enabled"], "0")
        self.choose(BUTTON4, "PageUp")
        self.wait_controls(lambda c: c[APPLY]["enabled"] == "1", "Apply enabled")
        self.click_control(OK)
        qz.wait_window_hidden(self.s)
        self.assertEqual(len(self.s.running(qz.EXE)), 1, "OK only hides the window")
        expected = {f"{p}{suffix}": 0 for p in SLOT_PREFIXES for suffix in ("", "_mod", "_skey")}
        expected.update(B4=1, B4_skey=PAGE_UP_KEY)
        self.assertEqual(poll(lambda: (lambda v: v if len(v) == 18 else None)(self.stored()),
                              harness.WINDOW, "the 18 values saved"), expected)
        self.assertEqual(qz.controls(self.s)[APPLY]["enabled"], "0")

    def test_cancel_restores_every_list_and_disables_apply(self):
        self.open_window(RB=41)
        self.choose(RIGHT, "PageDown")
        self.choose(WHEEL, "Home")
        self.choose(BUTTON5, "Left Button")
        self.choose(BUTTON4, "double click")
        self.wait_controls(lambda c: c[APPLY]["enabled"] == "1", "Apply enabled")
        self.click_control(CANCEL)
        qz.wait_window_hidden(self.s)
        applied = {**DEFAULTS, RIGHT: "Left Button"}
        for c in (qz.controls(self.s), None):
            if c is None:  # and once more as the window shows again
                self.assertEqual(self.s.run(self.exe), 0)
                qz.wait_window_shown(self.s)
                c = qz.controls(self.s)
            self.assertEqual({i: c[i]["seltext"] for i in applied}, applied)
            self.assertEqual([c[i]["enabled"] for i in (APPLY, RESTORE, LEFT)], ["0", "1", "1"])
        self.assertEqual(self.stored(), {"RB": 41}, "Cancel saves nothing")

    def test_restore_to_default_selects_the_defaults_and_apply_saves_the_codes(self):
        c = self.open_window(RB=41, B4=1, B4_skey=PAGE_DOWN_KEY)
        self.assertEqual(c[RESTORE]["enabled"], "1")
        self.assertEqual(c[BUTTON4]["seltext"], "PageDown")
        self.click_control(RESTORE)
        c = self.wait_controls(lambda c: c[RESTORE]["enabled"] == "0", "Restore disabled")
        self.assertEqual({i: c[i]["seltext"] for i in DEFAULTS}, DEFAULTS)
        self.assertEqual([c[i]["enabled"] for i in (APPLY, LEFT)], ["1", "0"])
        self.assertEqual(self.stored(), {"RB": 41, "B4": 1, "B4_skey": PAGE_DOWN_KEY},
                         "nothing saved before Apply")
        self.click_control(APPLY)
        values = poll(lambda: (lambda v: v if v.get("RB") == 0 else None)(self.stored()),
                      harness.WINDOW, "the restored codes saved")
        # Restoring resets the codes only; the slot's key combination stays as it was.
        self.assertEqual((values["B4"], values["B4_mod"], values["B4_skey"]),
                         (0, 0, PAGE_DOWN_KEY))
        self.assertTrue(qz.shown(qz.window(self.s)), "Apply keeps the window open")
        self.assertEqual(qz.controls(self.s)[APPLY]["enabled"], "0")

    def test_enter_and_esc_do_not_close_the_window(self):
        self.open_window()
        for key in ("Return", "Escape"):  # OK has the focus
            self.s.key(key)
            self.assert_stays_shown()
        self.choose(WHEEL, "PageDown")  # a pending change, the list focused
        for key in ("Return", "Escape"):
            self.s.key(key)
            self.assert_stays_shown()
        c = qz.controls(self.s)
        self.assertEqual((c[WHEEL]["seltext"], c[APPLY]["enabled"]), ("PageDown", "1"),
                         "the change is still pending")
        self.assertEqual(self.stored(), {}, "Enter is not OK")

    def test_close_box_hides_the_window_and_discards_the_edits(self):
        self.open_window()
        self.choose(RIGHT, "Home")
        _, top, right, _ = self.client_rect()
        self.s.click(right - 10, top - 11)  # the caption's close box
        qz.wait_window_hidden(self.s)
        self.assertEqual(len(self.s.running(qz.EXE)), 1, "closing only hides the window")
        c = qz.controls(self.s)
        self.assertEqual((c[RIGHT]["seltext"], c[APPLY]["enabled"]), ("Right Button", "0"))
        self.s.click(*qz.wait_tray_icon(self.s), repeat=2)
        qz.wait_window_shown(self.s)
        self.assertEqual(self.stored(), {})

    def test_focus_highlight_follows_the_focused_list(self):
        self.open_window()
        base = self.row_colours(qz.Screen(self.s))
        # OK -> Cancel -> the profile list -> the Right list (Apply, Restore, Remove and Left
        # disabled).
        self.s.key("Tab", "Tab", "Tab")
        self.wait_red_row(1, base)
        self.s.key("Tab")
        self.wait_red_row(2, base)
        # With "Left Button" also on the Right list, the Left list takes the focus too.
        self.choose(RIGHT, "Left Button")
        self.wait_red_row(1, base)
        self.s.key("shift+Tab")
        self.wait_red_row(0, base, keep_as="property-focused-row1.png")
        self.s.key("Tab")
        self.wait_red_row(1, base)
        self.click_control(CANCEL)  # the focus leaves the lists
        qz.wait_window_hidden(self.s)
        self.assertEqual(self.s.run(self.exe), 0)
        qz.wait_window_shown(self.s)
        self.wait_red_row(None, base)

    def test_system_menu_opens_the_about_box(self):
        self.open_window()
        self.s.key("alt+space")
        menu = poll(lambda: [r for r in qz.probe(self.s, "popupmenu") if r["kind"] == "menu"],
                    harness.WINDOW, "the system menu")[0]
        left, _, right, bottom = (int(v) for v in menu["rect"].split(","))
        self.s.click((left + right) // 2, bottom - 11)  # the last item
        about = poll(lambda: [r for r in qz.probe(self.s, "windows") if r["exe"] == qz.EXE and
                              r["text"] == "關於" and r["visible"] == "1"],
                     harness.WINDOW, "the about box")[0]
        qz.Screen(self.s, "property-about.png")
        self.s.key("Return")  # its button closes it
        poll(lambda: not [r for r in qz.probe(self.s, "windows") if r["hwnd"] == about["hwnd"]],
             harness.WINDOW, "the about box to close")
        self.assertTrue(qz.shown(qz.window(self.s)))

    def test_minimised_window_comes_back_with_its_picture(self):
        self.open_window()
        base = self.row_colours(qz.Screen(self.s))
        _, top, right, _ = self.client_rect()
        self.s.click(right - 45, top - 11)  # the caption's minimise box
        poll(lambda: (lambda w: w and w["iconic"] == "1")(qz.window(self.s)), harness.WINDOW,
             "the window minimised")
        self.assertEqual(len(self.s.running(qz.EXE)), 1)
        # Wine's desktop keeps a minimised window in its taskbar, where no client area shows;
        # its button there, right of "Start", brings it back.
        buttons = sorted(tuple(int(v) for v in r["rect"].split(",")) for r in
                         qz.probe(self.s, "tray") if r["class"] == "Button" and r["visible"] == "1")
        self.assertEqual(len(buttons), 2, "Start and the window's button")
        left, top, right, bottom = buttons[1]
        self.s.click((left + right) // 2, (top + bottom) // 2)
        poll(lambda: (lambda w: w and w["iconic"] == "0" and qz.shown(w))(qz.window(self.s)),
             harness.WINDOW, "the window restored")
        self.wait_red_row(None, base)

if __name__ == "__main__":
    unittest.main(verbosity=2)
