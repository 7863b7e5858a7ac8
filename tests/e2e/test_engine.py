#!/usr/bin/env python3
"""The engine end to end: a remapped button does its function, and nothing else. Real X input
(xdotool, XTest) goes through Wine's input stack to the program's low-level mouse hook and its
raw-input monitor; what the engine injects or posts lands in the target windows' logs."""

from __future__ import annotations

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
from harness import poll  # noqa: E402

import remapped  # noqa: E402
from remapped import (CTRL_C, INJECTED_MARKER, KEY_COMBO, KEYS, LEFT_BUTTON,  # noqa: E402
                      MOUSE_BUTTONS, SB_ENDSCROLL, SHIFT, TILT_LEFT, TILT_RIGHT, VK_C,
                      VK_CONTROL, VK_SHIFT, X_BUTTON_4TH, X_BUTTON_5TH, X_BUTTONS)

BUTTON_RIGHT, WHEEL_UP, WHEEL_DOWN = 3, 4, 5

# Action codes the shared helpers do not name.
NO_FUNCTION, MINIMUM_WINDOW, DOUBLE_CLICK = -2, 30, 46

# Windows values the target logs.
VK_A = 0x41
SCAN_LEFT_CTRL, SCAN_LEFT_SHIFT, SCAN_C = 0x1D, 0x2A, 0x2E
SB_LINERIGHT = 1
SIZE_MINIMIZED = 1

session: harness.WineSession
program_exe: str
main_target: harness.Target


def setUpModule():
    global session, program_exe, main_target
    session = harness.WineSession().open()
    program_exe = qz.install_program(session)
    # Keys and buttons land here. The other targets are started where a test needs them, apart
    # from this one on the desktop.
    main_target = session.start_target(title="QZ Engine Target", pos=(40, 40), size=(420, 300))


def tearDownModule():
    session.close()


def key_line(record) -> tuple:
    return record.event, record["vk"], record["scan"], record["ext"]


class EngineTest(unittest.TestCase):
    """Each test stores its assignments, starts the program hidden ("/hide", so that the clicks
    reach the targets), proves the engine live with a tilt step, drives the targets and ends the
    program with "/close"."""

    def setUp(self):
        qz.close_running(session, program_exe)

    def tearDown(self):
        qz.close_running(session, program_exe)

    # -- helpers ----------------------------------------------------------------------------

    @property
    def target(self):
        return main_target

    def start_program(self, assignments: dict, target=None):
        """Stores `assignments` ({"B4": code or (code, mod, skey)}), starts the program hidden
        and waits until a tilt step scrolls `target` (the main one by default), which proves
        the hook installed and the raw-input monitor and the workers running. Leaves `target`
        in the foreground and the pointer over its client area."""
        target = target or self.target
        self.launch(assignments)
        self.focus(target)
        since = target.log.mark()
        session.click(*target.client_point(30, 30), button=TILT_RIGHT)
        target.log.wait_for("HSCROLL", since, code=SB_ENDSCROLL, timeout=harness.WINDOW)
        return target

    def launch(self, assignments: dict) -> None:
        """Stores `assignments`, starts the program with "/hide" and waits for the end of its
        start sequence."""
        remapped.launch(session, program_exe, assignments)

    def focus(self, target):
        """A left click (never remapped here) brings `target` to the front."""
        session.click(*target.client_point(10, 10))
        title = target_title(target)
        poll(lambda: any(r.get("text") == title for r in qz.probe(session, "foreground")),
             harness.WINDOW, f"{title!r} in the foreground")

    def delivered(self, target, since: int) -> list:
        """Sends a plain key press and waits for it: everything the engine caused before it has
        been delivered. Returns the records from `since` up to, not including, that key."""
        mark = target.log.mark()
        session.key_exact("F5")
        target.log.wait_for("KEYUP", mark, vk=0x74)
        records = target.log.records()[since:]
        first_f5 = next(i for i, r in enumerate(records)
                        if r.index >= mark and r.event == "KEYDOWN" and r["vk"] == 0x74)
        return records[:first_f5]


def target_title(target) -> str:
    args = target.program.popen.args
    return args[args.index("--title") + 1]


class KeysAndButtons(EngineTest):
    def test_ctrl_c_button_sends_the_keys_and_hides_its_own_press(self):
        self.start_program({"B4": (KEY_COMBO, *CTRL_C)})
        since = self.target.log.mark()
        session.click(*self.target.client_point(200, 150), button=X_BUTTON_4TH)
        self.target.log.wait_events(KEYS, 4, since)
        got = [r for r in self.delivered(self.target, since) if r.event in KEYS | MOUSE_BUTTONS]
        # Modifiers first, key last, on the release too.
        self.assertEqual([key_line(r) for r in got], [
            ("KEYDOWN", VK_CONTROL, SCAN_LEFT_CTRL, 0),
            ("KEYDOWN", VK_C, SCAN_C, 0),
            ("KEYUP", VK_CONTROL, SCAN_LEFT_CTRL, 0),
            ("KEYUP", VK_C, SCAN_C, 0),
        ])

    def test_unmapped_button_passes_and_no_function_swallows(self):
        # Button 4th does nothing at all; Button 5th keeps its own function.
        self.start_program({"B4": NO_FUNCTION})
        since = self.target.log.mark()
        session.click(*self.target.client_point(200, 150), button=X_BUTTON_4TH)
        session.click(*self.target.client_point(220, 150), button=X_BUTTON_5TH)
        got = self.target.log.wait_events(X_BUTTONS, 2, since)
        self.assertEqual([(r.event, r["button"], r["extra"]) for r in got],
                         [("XBUTTONDOWN", 2, 0), ("XBUTTONUP", 2, 0)])
        rest = [r for r in self.delivered(self.target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([str(r) for r in rest], [str(r) for r in got],
                         "the swallowed Button 4th left no trace")

    def test_right_button_assigned_left_button_clicks_left(self):
        self.start_program({"RB": LEFT_BUTTON})
        since = self.target.log.mark()
        point = (250, 200)
        session.click(*self.target.client_point(*point), button=BUTTON_RIGHT)
        self.target.log.wait_events({"LBUTTONUP"}, 1, since)
        got = [r for r in self.delivered(self.target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([(r.event, r["x"], r["y"], r["extra"]) for r in got],
                         [("LBUTTONDOWN", *point, INJECTED_MARKER),
                          ("LBUTTONUP", *point, INJECTED_MARKER)])

    def test_double_click_button_gives_one_double_click(self):
        self.start_program({"B4": DOUBLE_CLICK})
        since = self.target.log.mark()
        session.click(*self.target.client_point(300, 100), button=X_BUTTON_4TH)
        self.target.log.wait_events({"LBUTTONDBLCLK"}, 1, since)
        got = [r for r in self.delivered(self.target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([r.event for r in got],
                         ["LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK", "LBUTTONUP"])
        self.assertTrue(all(r["extra"] == INJECTED_MARKER for r in got))

    def test_held_shift_button_holds_shift(self):
        self.start_program({"B5": (KEY_COMBO, *SHIFT)})
        since = self.target.log.mark()
        session.move(*self.target.client_point(200, 150))
        session.button_down(X_BUTTON_5TH)
        self.target.log.wait_for("KEYDOWN", since, vk=VK_SHIFT)
        session.key_exact("a")
        self.target.log.wait_for("KEYUP", since, vk=VK_A)
        mark = self.target.log.mark()
        session.button_up(X_BUTTON_5TH)
        self.target.log.wait_for("KEYUP", mark, vk=VK_SHIFT)
        got = [r for r in self.delivered(self.target, since)
               if r.event in KEYS and r["vk"] in (VK_SHIFT, VK_A) or r.event in MOUSE_BUTTONS]
        self.assertEqual([key_line(r) for r in got], [
            ("KEYDOWN", VK_SHIFT, SCAN_LEFT_SHIFT, 0),
            ("KEYDOWN", VK_A, 0x1E, 0),
            ("KEYUP", VK_A, 0x1E, 0),
            ("KEYUP", VK_SHIFT, SCAN_LEFT_SHIFT, 0),
        ])

    def test_hundred_quick_clicks_leave_no_key_down(self):
        clicks = 100
        self.start_program({"B4": (KEY_COMBO, *CTRL_C)})
        since = self.target.log.mark()
        # One burst through XTest: the presses and releases follow each other without pause.
        session.xtest.click(*self.target.client_point(200, 150), X_BUTTON_4TH, clicks)
        self.target.log.wait_events(KEYS, 4 * clicks, since, timeout=harness.WINDOW)
        got = [r for r in self.delivered(self.target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([r for r in got if r.event in MOUSE_BUTTONS], [])
        for vk in (VK_CONTROL, VK_C):
            with self.subTest(vk=vk):
                lines = [r.event for r in got if r["vk"] == vk]
                self.assertEqual(lines, ["KEYDOWN", "KEYUP"] * clicks)


class WindowsAndTilt(EngineTest):
    def test_minimum_window_minimises_the_foreground_window(self):
        target = session.start_target(title="QZ Minimise", pos=(560, 40), size=(300, 200))
        self.start_program({"B4": MINIMUM_WINDOW}, target)
        since = target.log.mark()
        session.click(*target.client_point(150, 100), button=X_BUTTON_4TH)
        target.log.wait_for("SIZE", since, type=SIZE_MINIMIZED)

    def test_tilt_scrolls_the_horizontal_scroll_bar(self):
        # A standard bar of the window's own (lParam 0) and a scroll bar control (lParam the
        # control): SB_LINERIGHT then SB_ENDSCROLL, to the focus window.
        for kind, pos in (("hscroll", (560, 320)), ("hscroll_control", (40, 420))):
            with self.subTest(kind=kind):
                target = session.start_target(title=f"QZ Tilt {kind}", pos=pos, size=(360, 140),
                                              **{kind: True})
                self.start_program({}, target)
                lparam = target.hbar_control or 0
                since = target.log.mark()
                session.click(*target.client_point(100, 60), button=TILT_RIGHT)
                target.log.wait_events({"HSCROLL"}, 2, since)
                got = [r for r in self.delivered(target, since) if r.event == "HSCROLL"]
                self.assertEqual([(r["code"], r["lparam"]) for r in got],
                                 [(SB_LINERIGHT, lparam), (SB_ENDSCROLL, lparam)])
                qz.close_running(session, program_exe)

    def test_tilt_in_a_mozilla_window_gives_a_horizontal_wheel(self):
        target = session.start_target(title="QZ Mozilla", pos=(560, 540), size=(360, 120),
                                      window_class="MozillaWindowClass")
        # No scroll bar messages here to prove the engine live: the step under test does.
        self.launch({})
        self.focus(target)
        since = target.log.mark()
        point = target.client_point(100, 60)
        session.click(*point, button=TILT_RIGHT)
        # The system's own horizontal wheel passes (the hook never swallows wheels), and the
        # engine posts one more, at the cursor's screen point.
        got = target.log.wait_events({"MOUSEHWHEEL"}, 2, since, timeout=harness.WINDOW)
        records = self.delivered(target, since)
        wheels = [r for r in records if r.event == "MOUSEHWHEEL"]
        self.assertEqual([r["delta"] for r in wheels], [120, 120])
        self.assertIn(point, [(r["x"], r["y"]) for r in got])
        self.assertEqual([r for r in records if r.event == "HSCROLL"], [])

    def test_title_stays_across_wheel_and_tilt(self):
        target = self.start_program({"B5": (KEY_COMBO, *CTRL_C)})
        point = target.client_point(200, 150)
        # Each event, then what shows that the program has handled it: the wheel reaches the
        # target, a tilt step scrolls it, the button's keys arrive.
        table = [(WHEEL_UP, "MOUSEWHEEL", {"delta": 120}),
                 (TILT_LEFT, "HSCROLL", {"code": SB_ENDSCROLL}),
                 (WHEEL_DOWN, "MOUSEWHEEL", {"delta": -120}),
                 (TILT_RIGHT, "HSCROLL", {"code": SB_ENDSCROLL}),
                 (X_BUTTON_5TH, "KEYUP", {"vk": VK_C}),
                 (TILT_RIGHT, "HSCROLL", {"code": SB_ENDSCROLL})]
        for button, event, fields in table:
            with self.subTest(button=button):
                since = target.log.mark()
                session.click(*point, button=button)
                target.log.wait_for(event, since, **fields)
                w = qz.window(session)
                self.assertIsNotNone(w, "the window is found by its title")
                self.assertEqual(w["text"], qz.TITLE)

if __name__ == "__main__":
    unittest.main(verbosity=2)
