#!/usr/bin/env python3
"""The instance protocol under stress: "/close" while another instance is starting up, from
either side of the race, and starts with command lines of 30 000 characters. (Twenty
simultaneous starts are in test_foundation.py.)"""

from __future__ import annotations

import os
import random
import string
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
from harness import poll  # noqa: E402

LONG_LINE = 30_000  # characters of arguments after the program path


def long_arguments(rng: random.Random, length: int, inside: str = "",
                   at_end: str = "") -> list[str]:
    """Words of letters, at least `length` characters with the blanks between them; `inside`
    goes into the middle of a word halfway along, `at_end` ends the last word."""
    words: list[str] = []
    total = 0
    while total < length:
        words.append("".join(rng.choice(string.ascii_letters) for _ in range(rng.randint(3, 12))))
        total += len(words[-1]) + 1
    if inside:
        middle = len(words) // 2
        words[middle] = words[middle][:2] + inside + words[middle][2:]
    words[-1] += at_end
    return words


class InstanceStress(qz.ProgramTestCase):

    def assert_consistent(self, start: harness.Program, close: harness.Program) -> str:
        """Once the "/close" start has ended (it always does) and the other has either ended
        or become the running instance with its window up: at most one instance, and if one
        runs, it answers a later "/close"."""
        self.assertEqual(close.wait(harness.WINDOW), 0)
        # A close request that reached the running instance ends it within moments.
        time.sleep(2)

        def probe():
            running = self.s.running(qz.EXE)
            if not start.running():
                return running == [] and "ended"
            if len(running) == 1 and qz.shown(qz.window(self.s)):
                return "running"
            return None
        outcome = poll(probe, harness.WINDOW, "the normal start to end or show its window")
        if outcome == "running":
            self.assertEqual(self.s.run(self.exe, "/close"), 0)
            self.s.wait_gone(qz.EXE)
        self.assertEqual(start.wait(), 0)
        return outcome

    def test_close_during_another_instances_start_up(self):
        # A normal start and a "/close" start, the second one after each of these delays: the
        # close request lands before the events exist, before the exit waiter waits, or later.
        # Either order of the two starts is tried.
        outcomes = {}
        for delay in (0.0, 0.05, 0.2, 0.5, 1.0, 2.0):
            for first in ("start", "close"):
                with self.subTest(delay=delay, first=first):
                    if first == "start":
                        start = self.s.start(self.exe)
                        time.sleep(delay)
                        close = self.s.start(self.exe, "/close")
                    else:
                        close = self.s.start(self.exe, "/close")
                        time.sleep(delay)
                        start = self.s.start(self.exe)
                    outcomes[(first, delay)] = self.assert_consistent(start, close)
                    self.assertEqual(self.s.running(qz.EXE), [])
        print(f"\noutcomes: {outcomes}", file=sys.stderr)

    def test_thirty_thousand_character_command_lines_follow_the_switch_rules(self):
        rng = random.Random(30000)
        # "/HiDe" inside a word halfway along: the program starts hidden, in the tray only.
        hidden = self.s.start(self.exe, *long_arguments(rng, LONG_LINE, inside="/HiDe"))
        self.s.wait_running(qz.EXE)
        qz.wait_tray_icon(self.s)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            self.assertFalse(qz.shown(qz.window(self.s)), "no window with /hide")
        (instance,) = self.s.running(qz.EXE)
        self.assertGreater(len(instance.cmdline), LONG_LINE, "the whole line was passed")

        # "/close" ending the last word: the running instance ends, this start shows nothing.
        closing = self.s.start(self.exe, *long_arguments(rng, LONG_LINE, at_end="/close"))
        self.assertEqual(closing.wait(), 0)
        self.assertEqual(hidden.wait(), 0)
        self.s.wait_gone(qz.EXE)
        self.assertIsNone(qz.window(self.s))

        # "/RESET" inside a word and nothing else: the stored settings go, the window shows.
        self.s.reg_add(qz.SETTINGS_KEY, "RB", "REG_DWORD", 41)
        fresh = self.s.start(self.exe, *long_arguments(rng, LONG_LINE, inside="/RESET"))
        w = qz.wait_window_shown(self.s)
        self.assertEqual(w["text"], qz.TITLE)
        self.assertEqual(self.s.reg_query(qz.SETTINGS_KEY), {})
        # A line of the same length with no switch in it: a second start shows the window.
        c = qz.controls(self.s)
        self.s.click(*qz.center(c[qz.IDS["IDC_CANCEL"]]["rect"]))  # Cancel hides the window
        qz.wait_window_hidden(self.s)
        self.assertEqual(self.s.run(self.exe, *long_arguments(rng, LONG_LINE)), 0)
        qz.wait_window_shown(self.s)
        self.assertEqual(len(self.s.running(qz.EXE)), 1)
        self.assertEqual(self.s.run(self.exe, "/close"), 0)
        self.assertEqual(fresh.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
