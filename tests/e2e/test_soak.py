#!/usr/bin/env python3
"""A thousand quick clicks of remapped buttons mixed with tilt steps: every key and button the
program presses comes up again, nothing of the remapped buttons leaks, and the program is still
there, answers a second start and has not grown."""

from __future__ import annotations

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
from remapped import (BUTTON_MIDDLE, CTRL_C, INJECTED_MARKER, KEY_COMBO, KEYS,  # noqa: E402
                      LEFT_BUTTON, MOUSE_BUTTONS, SB_ENDSCROLL, SHIFT, TILT_LEFT, TILT_RIGHT,
                      VK_C, VK_CONTROL, VK_SHIFT, X_BUTTON_4TH, X_BUTTON_5TH, alternation,
                      delivered, focus, launch, resident_kib, tilt_step)

CLICKS = 1000
WARM_UP_CLICKS = 250
BURST = 50  # clicks sent together through XTest, without pause
TILT_EVERY = 5  # on average, one tilt step per this many clicks
# Growth of the resident set allowed over the thousand clicks. Nothing the engine does per click
# allocates for good: after the warm-up (in which Wine's heaps and caches settle) the resident
# set stays the same to the page over thousands of clicks; a leak of 256 bytes a click shows.
RSS_GROWTH_KIB = 256

# What each remapped button does, and what it leaves in the target's log per click.
ASSIGNMENTS = {"B4": (KEY_COMBO, *CTRL_C), "B5": (KEY_COMBO, *SHIFT), "MB": LEFT_BUTTON}
KEY_UPS_PER_CLICK = {X_BUTTON_4TH: 2, X_BUTTON_5TH: 1, BUTTON_MIDDLE: 0}

session: harness.WineSession
program_exe: str


def setUpModule():
    global session, program_exe
    session = harness.WineSession().open()
    program_exe = qz.install_program(session)


def tearDownModule():
    session.close()


class Soak(unittest.TestCase):
    def tearDown(self):
        qz.close_running(session, program_exe)

    def clicks(self, target: harness.Target, count: int, rng: random.Random) -> dict[int, int]:
        """`count` random clicks of the remapped buttons with tilt steps among them, in bursts;
        after each burst waits until its keys and injected left clicks have arrived. Returns
        the clicks per button."""
        sent = {button: 0 for button in KEY_UPS_PER_CLICK}
        point = target.client_point(200, 150)
        session.xtest.move(*point)
        done = 0
        while done < count:
            n = min(BURST, count - done)
            since = target.log.mark()
            key_ups = left_ups = 0
            for _ in range(n):
                if rng.randrange(TILT_EVERY) == 0:
                    tilt = rng.choice((TILT_LEFT, TILT_RIGHT))
                    session.xtest.button(tilt, True)
                    session.xtest.button(tilt, False)
                button = rng.choice(tuple(KEY_UPS_PER_CLICK))
                session.xtest.button(button, True)
                session.xtest.button(button, False)
                sent[button] += 1
                key_ups += KEY_UPS_PER_CLICK[button]
                left_ups += button == BUTTON_MIDDLE
            target.log.wait_events({"KEYUP"}, key_ups, since, timeout=harness.WINDOW)
            target.log.wait_events({"LBUTTONUP"}, left_ups, since, timeout=harness.WINDOW)
            done += n
        return sent

    def test_a_thousand_quick_clicks_leave_nothing_down_and_the_program_flat(self):
        target = session.start_target(title="QZ Soak Target", pos=(40, 40), size=(420, 300))
        launch(session, program_exe, ASSIGNMENTS)
        (process,) = session.running(qz.EXE)
        focus(session, target)
        tilt_step(session, target)
        rng = random.Random(1218)

        self.clicks(target, WARM_UP_CLICKS, rng)
        before = resident_kib(process.pid)
        since = target.log.mark()
        sent = self.clicks(target, CLICKS, rng)
        tilt_step(session, target)
        records = delivered(session, target, since)
        after = resident_kib(process.pid)
        print(f"\nsoak: {sent} clicks; resident set {before} KiB before, {after} KiB after",
              file=sys.stderr)

        # Every key the program pressed came up, once per click, in order.
        got = [r for r in records if r.event in KEYS | MOUSE_BUTTONS]
        for vk, clicks in ((VK_CONTROL, sent[X_BUTTON_4TH]), (VK_C, sent[X_BUTTON_4TH]),
                           (VK_SHIFT, sent[X_BUTTON_5TH])):
            with self.subTest(vk=vk):
                self.assertEqual(alternation(got, vk), ["KEYDOWN", "KEYUP"] * clicks)
        # The wheel button's left clicks: injected, each press with its release; two quick ones
        # in a row make a double click.
        lefts = [r for r in got if r.event.startswith("LBUTTON")]
        self.assertEqual([r.event.replace("DBLCLK", "DOWN") for r in lefts],
                         ["LBUTTONDOWN", "LBUTTONUP"] * sent[BUTTON_MIDDLE])
        self.assertTrue(all(r["extra"] == INJECTED_MARKER for r in lefts))
        # No press or release of a remapped button itself reached the target.
        self.assertEqual([str(r) for r in got if not r.event.startswith("LBUTTON")
                          and r.event in MOUSE_BUTTONS], [])
        self.assertGreater(len([r for r in records if r.event == "HSCROLL"
                                and r["code"] == SB_ENDSCROLL]), 0)

        # Still the same process, its memory flat, and it answers a second start.
        self.assertEqual([p.pid for p in session.running(qz.EXE)], [process.pid])
        self.assertLess(after - before, RSS_GROWTH_KIB,
                        f"resident set grew from {before} to {after} KiB")
        self.assertEqual(session.run(program_exe), 0)
        qz.wait_window_shown(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
