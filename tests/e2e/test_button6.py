#!/usr/bin/env python3
"""Button 6th end to end. It reaches the program only as a vendor HID report through raw input:
the tests' virtual mouse (tests/vmouse), installed in the prefix, emits the reports through Wine's
HID stack, and the target logs what the program performs."""

from __future__ import annotations

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
import remapped  # noqa: E402
from harness import poll  # noqa: E402
from remapped import (CTRL_C, KEY_COMBO, KEYS, MOUSE_BUTTONS, SHIFT, VK_C,  # noqa: E402
                      VK_CONTROL, VK_SHIFT, X_BUTTON_4TH)

BUTTON_6TH = 0x20
VK_A, SCAN_A = 0x41, 0x1E
SCAN_LEFT_CTRL, SCAN_C = 0x1D, 0x2E

session: harness.WineSession
program_exe: str
target: harness.Target
mouse: harness.VirtualMouse


def setUpModule():
    global session, program_exe, target, mouse
    session = harness.WineSession().open()
    program_exe = qz.install_program(session)
    target = session.start_target(title="QZ Button 6th Target", pos=(40, 40), size=(420, 300))
    mouse = session.start_virtual_mouse()


def tearDownModule():
    session.close()


def keys_of(records) -> list[tuple]:
    return [(r.event, r["vk"]) for r in records if r.event in KEYS | MOUSE_BUTTONS]


class ButtonSixth(unittest.TestCase):
    def setUp(self):
        qz.close_running(session, program_exe)

    def tearDown(self):
        qz.close_running(session, program_exe)
        mouse.buttons(0)

    def start_program(self, assignments: dict) -> None:
        remapped.launch(session, program_exe, assignments)
        remapped.focus(session, target)
        remapped.tilt_step(session, target)  # the hook and the raw-input monitor run

    def press(self, mask: int = BUTTON_6TH) -> None:
        mouse.buttons(mask)

    def test_ctrl_c_is_pressed_and_released_by_the_report_bit(self):
        self.start_program({"B6": (KEY_COMBO, *CTRL_C)})
        since = target.log.mark()
        self.press()
        target.log.wait_for("KEYDOWN", since, vk=VK_C)
        self.press(0)
        target.log.wait_events(KEYS, 4, since)
        got = [r for r in remapped.delivered(session, target, since)
               if r.event in KEYS | MOUSE_BUTTONS]
        # The same keys, in the same order, as a key combination on any other button.
        self.assertEqual([(r.event, r["vk"], r["scan"]) for r in got], [
            ("KEYDOWN", VK_CONTROL, SCAN_LEFT_CTRL),
            ("KEYDOWN", VK_C, SCAN_C),
            ("KEYUP", VK_CONTROL, SCAN_LEFT_CTRL),
            ("KEYUP", VK_C, SCAN_C),
        ])

    def test_without_an_assignment_and_for_other_reports_nothing_happens(self):
        self.start_program({})  # B6 absent: "No function"
        since = target.log.mark()
        self.press()
        self.press(0)
        remapped.tilt_step(session, target)  # raw input has handled both reports
        self.assertEqual(keys_of(remapped.delivered(session, target, since)), [])

        qz.close_running(session, program_exe)
        self.start_program({"B6": (KEY_COMBO, *CTRL_C)})
        since = target.log.mark()
        mouse.command("emit 1 11 0 4 20")  # byte 1 is not the vendor marker
        mouse.command("emit 1 11 0 4 0")
        remapped.tilt_step(session, target)
        self.assertEqual(keys_of(remapped.delivered(session, target, since)), [])
        # The same program takes the vendor reports that follow.
        since = target.log.mark()
        self.press()
        self.press(0)
        self.assertEqual(len(target.log.wait_events(KEYS, 4, since)), 4)

    def test_hundred_quick_presses_leave_no_key_down(self):
        presses = 100
        self.start_program({"B6": (KEY_COMBO, *CTRL_C)})
        since = target.log.mark()
        for _ in range(presses):
            self.press()
            self.press(0)
        target.log.wait_events(KEYS, 4 * presses, since, timeout=harness.WINDOW)
        got = remapped.delivered(session, target, since)
        for vk in (VK_CONTROL, VK_C):
            with self.subTest(vk=vk):
                self.assertEqual(remapped.alternation(got, vk), ["KEYDOWN", "KEYUP"] * presses)

    def test_button_6th_and_an_x_button_overlapping_each_perform_once(self):
        self.start_program({"B6": (KEY_COMBO, *CTRL_C), "B4": (KEY_COMBO, 0, SCAN_A)})
        since = target.log.mark()
        session.move(*target.client_point(200, 150))
        session.button_down(X_BUTTON_4TH)
        target.log.wait_for("KEYDOWN", since, vk=VK_A)
        self.press()
        target.log.wait_for("KEYDOWN", since, vk=VK_C)
        session.button_up(X_BUTTON_4TH)
        target.log.wait_for("KEYUP", since, vk=VK_A)
        self.press(0)
        target.log.wait_for("KEYUP", since, vk=VK_C)
        got = remapped.delivered(session, target, since)
        for vk in (VK_A, VK_CONTROL, VK_C):
            with self.subTest(vk=vk):
                self.assertEqual(remapped.alternation(got, vk), ["KEYDOWN", "KEYUP"])
        self.assertEqual([r for r in got if r.event in MOUSE_BUTTONS], [])

    def test_held_button_6th_ends_what_its_press_started_after_apply_changes_it(self):
        session.reg_delete(qz.SETTINGS_KEY)
        code, mod, skey = (KEY_COMBO, *SHIFT)
        for name, value in (("B6", code), ("B6_mod", mod), ("B6_skey", skey)):
            session.reg_add(qz.SETTINGS_KEY, name, "REG_DWORD", value)
        session.start(program_exe)
        session.wait_running(qz.EXE)
        qz.wait_window_shown(session)
        self.press()
        self.wait_shift(True)
        # Button 6th's list is kept hidden in the window: its first entry ("No function") is
        # chosen as the list tells the window of a choice, and Apply stores it while Button 6th
        # holds Shift.
        (chosen,) = qz.probe(session, "select", qz.TITLE, str(qz.IDS["IDC_COMBO_B6"]), "0")
        self.assertEqual(chosen["done"], "1")
        poll(lambda: qz.controls(session)[qz.IDS["IDC_APPLY"]]["enabled"] == "1",
             harness.WINDOW, "Apply enabled")
        session.click(*qz.center(qz.controls(session)[qz.IDS["IDC_APPLY"]]["rect"]))
        poll(lambda: session.reg_query(qz.SETTINGS_KEY)["B6"] != ("REG_DWORD", code),
             harness.WINDOW, "Apply to store another function for Button 6th")
        session.click(*qz.center(qz.controls(session)[qz.IDS["IDC_OK"]]["rect"]))
        qz.wait_window_hidden(session)
        # The release ends what the press started: Shift goes up in the window in front, though
        # Button 6th now has no function. (Wine takes the key state from X on X input, so only
        # the target's messages tell what the program sent.)
        remapped.focus(session, target)
        since = target.log.mark()
        self.press(0)
        target.log.wait_for("KEYUP", since, vk=VK_SHIFT)
        remapped.tilt_step(session, target)  # raw input has handled the release
        self.assertFalse(self.shift_down())

    def shift_down(self) -> bool:
        return any(r.get("down") == "1" for r in qz.probe(session, "keys", str(VK_SHIFT)))

    def wait_shift(self, down: bool) -> None:
        poll(lambda: self.shift_down() == down, harness.WINDOW,
             "Shift " + ("down" if down else "up"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
