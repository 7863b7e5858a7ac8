#!/usr/bin/env python3
"""The program keeps working after the system resumes from sleep, the session is unlocked and the
display changes: any of them can cost a program its mouse hook without a word, so each makes the
program install its hook again. The hook is dropped behind the program's back first; the next
click of a remapped button must then be swallowed at once (without the check, that click reaches
the application, and only reveals the loss)."""

from __future__ import annotations

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
from remapped import (CTRL_C, KEY_COMBO, KEYS, MOUSE_BUTTONS, VK_C, X_BUTTON_4TH,  # noqa: E402
                      alternation, delivered, drop_hook, focus, launch, tilt_step)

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
    target = session.start_target(title="QZ System Target", pos=(40, 40), size=(420, 300))


def tearDownModule():
    session.close()


class SystemChanges(unittest.TestCase):
    def tearDown(self):
        qz.close_running(session, program_exe)

    def test_resume_unlock_and_display_change_install_the_hook_again(self):
        launch(session, program_exe, {"B4": (KEY_COMBO, *CTRL_C)})
        focus(session, target)
        tilt_step(session, target)  # the hook, raw input and the workers run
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
