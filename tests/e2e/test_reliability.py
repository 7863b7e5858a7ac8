#!/usr/bin/env python3
"""Nothing stays held and the hook stays in place: keys and buttons the program pressed come up
when it exits while a remapped button is held, and a mouse hook that the system removes behind
the program's back (or that a resume, an unlock or a display change may have cost it) is
installed again. No way in for others: the test aid that drops the hook is off unless the
harness turns it on, and DLLs planted beside the program under system DLLs' names are never
loaded."""

from __future__ import annotations

import glob
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
from remapped import (CTRL_C, INJECTED_MARKER, KEY_COMBO, KEYS, LEFT_BUTTON,  # noqa: E402
                      MOUSE_BUTTONS, SHIFT, VK_C, VK_CONTROL, VK_SHIFT, X_BUTTON_4TH,
                      X_BUTTON_5TH, X_BUTTONS, DROP_HOOK_ENV, alternation, delivered, drop_hook,
                      focus, launch, tilt_step)

WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC = 0x218, 0x12
WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK = 0x2B1, 0x8
WM_DISPLAYCHANGE = 0x7E

session: harness.WineSession
program_exe: str
target: harness.Target


def setUpModule():
    global session, program_exe, target
    session = harness.WineSession().open()
    program_exe = qz.install_program(session)
    target = session.start_target(title="QZ Reliability Target", pos=(40, 40), size=(420, 300))


def tearDownModule():
    session.close()


class Reliability(unittest.TestCase):
    def setUp(self):
        qz.close_running(session, program_exe)

    def tearDown(self):
        qz.close_running(session, program_exe)

    def start(self, assignments: dict, exe: str | None = None,
              extra_env: dict | None = None) -> harness.Program:
        program = launch(session, exe or program_exe, assignments, extra_env)
        focus(session, target)
        tilt_step(session, target)  # the hook, raw input and the workers run
        return program

    def test_exit_while_buttons_are_held_releases_what_the_program_pressed(self):
        # Button 5th holds Shift, Button 4th holds the left button; "/close" ends the program
        # while both are down.
        program = self.start({"B5": (KEY_COMBO, *SHIFT), "B4": LEFT_BUTTON})
        point = target.client_point(200, 150)
        since = target.log.mark()
        session.move(*point)
        session.button_down(X_BUTTON_5TH)
        target.log.wait_for("KEYDOWN", since, vk=VK_SHIFT)
        session.button_down(X_BUTTON_4TH)
        target.log.wait_for("LBUTTONDOWN", since, extra=INJECTED_MARKER)
        mark = target.log.mark()
        try:
            self.assertEqual(session.run(program_exe, "/close"), 0)
            self.assertEqual(program.wait(), 0)
            target.log.wait_for("KEYUP", mark, vk=VK_SHIFT)
            target.log.wait_for("LBUTTONUP", mark, extra=INJECTED_MARKER)
        finally:
            session.button_up(X_BUTTON_4TH)
            session.button_up(X_BUTTON_5TH)
        got = [r for r in delivered(session, target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual(alternation(got, VK_SHIFT), ["KEYDOWN", "KEYUP"])
        self.assertEqual([r.event for r in got if r.event.startswith("LBUTTON")],
                         ["LBUTTONDOWN", "LBUTTONUP"])

    def test_a_hook_removed_behind_the_programs_back_is_installed_again(self):
        self.start({"B4": (KEY_COMBO, *CTRL_C), "B5": (KEY_COMBO, *SHIFT)},
                   extra_env=DROP_HOOK_ENV)
        point = target.client_point(200, 150)
        session.move(*point)

        # The hook goes while Button 5th holds Shift: its release still brings Shift up (the
        # release itself now reaches the target, which never saw the press).
        since = target.log.mark()
        session.button_down(X_BUTTON_5TH)
        target.log.wait_for("KEYDOWN", since, vk=VK_SHIFT)
        drop_hook(session)
        session.button_up(X_BUTTON_5TH)
        target.log.wait_for("KEYUP", since, vk=VK_SHIFT)
        self.assertEqual(alternation(delivered(session, target, since), VK_SHIFT),
                         ["KEYDOWN", "KEYUP"])

        # With no hook, the next click of Button 4th reaches the target as well as its Ctrl-C:
        # that click reveals the loss.
        since = target.log.mark()
        session.click(*point, button=X_BUTTON_4TH)
        target.log.wait_for("XBUTTONUP", since, button=1)
        target.log.wait_for("KEYUP", since, vk=VK_C)
        leaked = [r for r in delivered(session, target, since) if r.event in X_BUTTONS]
        self.assertEqual([(r.event, r["button"]) for r in leaked],
                         [("XBUTTONDOWN", 1), ("XBUTTONUP", 1)])

        # The raw-input monitor has asked the window's thread for a new hook once this tilt has
        # been handled; the idle window thread installs it at once.
        tilt_step(session, target)
        time.sleep(2)

        # Later clicks are swallowed again and still do their functions.
        since = target.log.mark()
        for button in (X_BUTTON_4TH, X_BUTTON_5TH, X_BUTTON_4TH, X_BUTTON_4TH):
            session.click(*point, button=button)
        target.log.wait_events({"KEYUP"}, 7, since)
        got = [r for r in delivered(session, target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([str(r) for r in got if r.event in MOUSE_BUTTONS], [],
                         "no click of a remapped button reaches the target")
        self.assertEqual(alternation(got, VK_CONTROL), ["KEYDOWN", "KEYUP"] * 3)
        self.assertEqual(alternation(got, VK_C), ["KEYDOWN", "KEYUP"] * 3)
        self.assertEqual(alternation(got, VK_SHIFT), ["KEYDOWN", "KEYUP"])

    def assert_clicks_swallowed_and_performed(self, clicks: int) -> None:
        """`clicks` clicks of Button 4th (Ctrl-C): none reaches the target, each gives Ctrl-C."""
        point = target.client_point(200, 150)
        session.move(*point)
        since = target.log.mark()
        for _ in range(clicks):
            mark = target.log.mark()
            session.click(*point, button=X_BUTTON_4TH)
            target.log.wait_for("KEYUP", mark, vk=VK_C)
        got = [r for r in delivered(session, target, since) if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([str(r) for r in got if r.event in MOUSE_BUTTONS], [],
                         "no click of a remapped button reaches the target")
        self.assertEqual(alternation(got, VK_C), ["KEYDOWN", "KEYUP"] * clicks)

    def test_the_program_ignores_the_drop_hook_message_unless_the_harness_turns_it_on(self):
        # Started as a user starts it, the program has no such message: posted by another
        # process, it changes nothing. (With the switch on, the first click after it leaks, as
        # the test above shows.)
        self.start({"B4": (KEY_COMBO, *CTRL_C)})
        drop_hook(session)
        self.assert_clicks_swallowed_and_performed(4)

    def test_system_dlls_planted_beside_the_program_are_never_loaded(self):
        # hid.dll, setupapi.dll and gdiplus.dll beside the program, each a DLL that leaves a
        # marker when loaded, and Wine told to prefer a DLL found beside the program, as
        # Windows does for any DLL that is not a known one.
        exe = qz.install_program(session, "planted")
        folder = os.path.dirname(exe)
        planted = harness.built_exe("QZ_PLANTED_DLL", "qz_planted.dll")
        for name in ("hid", "setupapi", "gdiplus"):
            shutil.copyfile(planted, os.path.join(folder, name + ".dll"))
        for marker in glob.glob(os.path.join(folder, "*.loaded")):
            os.remove(marker)
        overrides = session.env.get("WINEDLLOVERRIDES", "")
        program = self.start({"B4": (KEY_COMBO, *CTRL_C)}, exe=exe, extra_env={
            "WINEDLLOVERRIDES": (overrides + ";" if overrides else "") + "hid,setupapi,gdiplus=n,b"})
        self.assertTrue(program.running())
        self.assert_clicks_swallowed_and_performed(2)
        self.assertEqual(session.run(exe), 0)  # a second start shows the window (GDI+ paints it)
        qz.wait_window_shown(session)
        self.assertEqual(sorted(os.path.basename(m)
                                for m in glob.glob(os.path.join(folder, "*.loaded"))), [])


    def test_resume_unlock_and_display_change_install_the_hook_again(self):
        # Any of them can cost a program its mouse hook without a word; the hook is dropped
        # behind the program's back first, and the next remapped click must be swallowed.
        self.start({"B4": (KEY_COMBO, *CTRL_C)})
        point = target.client_point(200, 150)
        for name, message, wparam in (("resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC),
                                      ("unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK),
                                      ("display change", WM_DISPLAYCHANGE, 32)):
            with self.subTest(name):
                drop_hook(session)
                sent = qz.probe(session, "send", qz.TITLE, hex(message), hex(wparam))
                self.assertEqual([r.get("sent") for r in sent if r["kind"] == "send"], ["1"])
                since = target.log.mark()
                session.click(*point, button=X_BUTTON_4TH)
                target.log.wait_for("KEYUP", since, vk=VK_C)
                got = [r for r in delivered(session, target, since)
                       if r.event in KEYS | MOUSE_BUTTONS]
                self.assertEqual([str(r) for r in got if r.event in MOUSE_BUTTONS], [],
                                 "the remapped click reached the application")
                self.assertEqual(alternation(got, VK_C), ["KEYDOWN", "KEYUP"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
