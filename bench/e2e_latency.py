#!/usr/bin/env python3
"""What a remapped button costs end to end, with real X input under Wine.

qzmouse.exe runs hidden ("/hide") with Button 4th (X button 1) remapped to Ctrl+C and Button 5th
(X button 2) left unmapped; qz_target.exe has the focus and the pointer. Clicks alternate:

  (a) X button 2, unmapped: XTest press -> the target receives WM_XBUTTONDOWN or, soon after
      the previous press, WM_XBUTTONDBLCLK (it passes the program's low-level hook untouched);
  (b) X button 1, remapped: XTest press -> the target receives the WM_KEYDOWN of C, the last
      record of the key-down sequence (the hook swallows the press; the raw-input monitor hands
      the edge to the button worker, which sends Ctrl down and C down with SendInput).

The releases are timed the same way (XBUTTONUP; KEYUP of C, the last record of the key-up
sequence). Each click is sent only after the previous one has fully arrived, with a short
random pause between clicks.

Both paths share their first stage, from the X server through Wine to the low-level mouse
hooks; only after the hooks do they part. The target therefore also runs a low-level hook of
its own (started after the program, so the system calls it first) that stamps each button event
as the hooks are reached. Each click is split there: "X -> hooks" (the same road for a and b,
whose tail is the X server's and Wine's scheduling) and "hooks -> target" (for a the rest of the
hook chain and the delivery; for b the program's swallowing hook, raw input, the button worker
and SendInput). What the remapping adds is b - a of the second stage.

Clocks: the host stamps time.time_ns() (CLOCK_REALTIME) just before each XTestFakeButtonEvent;
the target stamps GetSystemTimePreciseAsFileTime on receipt, which Wine answers from the same
kernel's CLOCK_REALTIME (NtQuerySystemTime -> clock_gettime), in 100-ns units since 1601. Both
read one clock on one machine, so the difference needs no offset. A step of that clock (time
synchronisation) between a sending and its receipt would falsify the sample: the host compares
CLOCK_REALTIME with CLOCK_MONOTONIC around each click and discards a click across a step. A
receipt stamped before its sending is discarded and listed; more than one in a hundred stops
the run (the clocks would not agree).

With the pauses between clicks a pair of clicks takes about 50 ms; the default 1000 of each
puts the p99 on the tenth slowest click, not on one outlier of the X server's or Wine's own
delivery (which delays passing and remapped clicks alike by up to tens of milliseconds on a
loaded machine).

    bench/e2e_latency.py [--clicks 1000] [--json PATH]
"""

from __future__ import annotations

import argparse
import os
import random
import sys
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import Results, Row, median, percentile, verdict  # noqa: E402

import harness  # noqa: E402
import qz  # noqa: E402

REMAPPED_BUTTON, PASSING_BUTTON = 8, 9  # XTest: X buttons 1 and 2 = Button 4th and Button 5th
KEY_COMBO, CTRL, SCAN_C = 1, 1, 0x2E  # Ctrl+C as the settings store keeps it
VK_CONTROL, VK_C, XBUTTON2 = 0x11, 0x43, 2
WAIT = 10.0  # seconds for one event to arrive before the run fails
WARM_UP = 5  # unmeasured clicks of each kind first
WM_XBUTTONDOWN, WM_XBUTTONUP = 0x020B, 0x020C
XBUTTON_OF = {"a": 2, "b": 1}  # the X button (HIWORD of mouseData) each kind presses
CLOCK_STEP_NS = 100_000  # a larger change of realtime against monotonic time is a clock step


@dataclass
class Event:
    time: int  # 100-ns units since 1601
    name: str
    fields: dict


class LogTail:
    """Reads the target's log as it grows, from where the last read ended."""

    def __init__(self, path: str) -> None:
        self._file = open(path, "rb")
        self._partial = b""
        self._pending: list = []  # read, not yet passed over or returned

    def read(self) -> list:
        data = self._partial + self._file.read()
        lines = data.split(b"\n")
        self._partial = lines.pop()
        events = []
        for line in lines:
            parts = line.decode(errors="replace").split()
            fields = dict(p.split("=", 1) for p in parts[2:] if "=" in p)
            events.append(Event(int(parts[0]), parts[1], fields))
        return events

    def wait(self, wanted, timeout: float = WAIT) -> Event:
        """The next event for which `wanted(event)` is true; earlier ones are passed over."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            self._pending += self.read()
            while self._pending:
                event = self._pending.pop(0)
                if wanted(event):
                    return event
                seen.append(f"{event.name} {event.fields}")
            if time.monotonic() > deadline:
                raise harness.HarnessError(f"no awaited event within {timeout:g} s; passed over: "
                                           + " | ".join(seen[-10:]))
            time.sleep(0.0005)

    def close(self) -> None:
        self._file.close()


def is_key(event: Event, name: str, vk: int) -> bool:
    return event.name == name and int(event.fields.get("vk", "-1"), 0) == vk


def is_xbutton(event: Event, name: str) -> bool:
    return event.name == name and event.fields.get("button") == str(XBUTTON2)


KINDS = {
    # kind: (XTest button, press arrived, release arrived)
    # A press soon after the previous one arrives as a double click (the target's class has
    # CS_DBLCLKS): the same message at the same moment.
    "a": (PASSING_BUTTON, lambda e: is_xbutton(e, "XBUTTONDOWN") or is_xbutton(e, "XBUTTONDBLCLK"),
          lambda e: is_xbutton(e, "XBUTTONUP")),
    "b": (REMAPPED_BUTTON, lambda e: is_key(e, "KEYDOWN", VK_C),
          lambda e: is_key(e, "KEYUP", VK_C)),
}


def clock_offset() -> int:
    """CLOCK_REALTIME minus CLOCK_MONOTONIC (ns), from the closest of three paired reads."""
    best = None
    for _ in range(3):
        before = time.time_ns()
        monotonic = time.monotonic_ns()
        after = time.time_ns()
        if best is None or after - before < best[0]:
            best = (after - before, (before + after) // 2 - monotonic)
    return best[1]


def hooked(kind: str, message: int):
    """The target's hook line of `kind`'s X button with `message`."""
    def wanted(event: Event) -> bool:
        return (event.name == "LLHOOK" and int(event.fields.get("msg", "0"), 0) == message
                and (int(event.fields.get("data", "0"), 0) >> 16) == XBUTTON_OF[kind])
    return wanted


def click(s: harness.WineSession, log: LogTail, kind: str) -> tuple:
    """One click of `kind`: the press and the release, each as (X -> target, X -> hooks,
    hooks -> target) in ms, and the change of the realtime clock against the monotonic one
    meanwhile (ns): a step of the realtime clock (time synchronisation) between a sending and
    its receipt falsifies that sample."""
    button, pressed, released = KINDS[kind]
    offset = clock_offset()
    sent = harness.filetime_now()
    s.xtest.button(button, True)
    down_hook = log.wait(hooked(kind, WM_XBUTTONDOWN))
    down = log.wait(pressed)
    sent_up = harness.filetime_now()
    s.xtest.button(button, False)
    up_hook = log.wait(hooked(kind, WM_XBUTTONUP))
    up = log.wait(released)
    step = clock_offset() - offset

    def split(sent_at: int, hook: Event, receipt: Event) -> tuple:
        return ((receipt.time - sent_at) / 1e4, (hook.time - sent_at) / 1e4,
                (receipt.time - hook.time) / 1e4)
    return split(sent, down_hook, down), split(sent_up, up_hook, up), step


def measure(clicks: int) -> dict:
    # Per kind: press and release, each a list of (X -> target, X -> hooks, hooks -> target).
    found: dict = {"a": ([], []), "b": ([], []), "stepped": [], "negative": []}
    with harness.WineSession() as s:
        exe = qz.install_program(s)
        s.reg_delete(qz.SETTINGS_KEY)
        s.reg_add(qz.SETTINGS_KEY, "B4", "REG_DWORD", KEY_COMBO)
        s.reg_add(qz.SETTINGS_KEY, "B4_mod", "REG_DWORD", CTRL)
        s.reg_add(qz.SETTINGS_KEY, "B4_skey", "REG_DWORD", SCAN_C)
        s.start(exe, "/hide")
        harness.poll(lambda: (lambda w: w is not None and w["visible"] == "0")(qz.window(s)),
                     harness.WINDOW, "the property window, titled and hidden")
        # After the program: the target's hook is the newest, called before the program's.
        target = s.start_target(title="QZ Latency Target", pos=(40, 40), size=(420, 300),
                                ll_hook=True)
        # A left click (never remapped here) gives the target the focus.
        s.click(*target.client_point(10, 10))
        harness.poll(lambda: any(r.get("text") == "QZ Latency Target"
                                 for r in qz.probe(s, "foreground")),
                     harness.WINDOW, "the target in the foreground")
        s.xtest.move(*target.client_point(200, 150))
        log = LogTail(target.log.path)
        try:
            log.read()
            for i in range(WARM_UP + clicks):
                for kind in ("a", "b"):
                    press, release, step = click(s, log, kind)
                    time.sleep(0.015 + random.random() * 0.010)
                    if i < WARM_UP:
                        continue
                    if abs(step) > CLOCK_STEP_NS:
                        found["stepped"].append(f"{kind}: realtime clock moved {step / 1e6:+.3f} "
                                                "ms against the monotonic one")
                    elif min(press + release) < 0:
                        found["negative"].append(f"{kind}: press {press[0]:+.3f} ms, release "
                                                 f"{release[0]:+.3f} ms")
                    else:
                        found[kind][0].append(press)
                        found[kind][1].append(release)
        finally:
            log.close()
        s.run(exe, "/close")
    if len(found["negative"]) > max(1, clicks // 100):
        raise harness.HarnessError("receipts stamped before their sending: the two clocks do "
                                   "not agree: " + "; ".join(found["negative"][:10]))
    return found


STAGES = ((0, "X {} -> target"), (1, "X {} -> hooks"), (2, "hooks -> target, {}"))


def rows_for(found: dict) -> list:
    rows = []
    n = len(found["a"][0])
    for index, what in ((0, "press"), (1, "release")):
        for stage, label in STAGES:
            a = [click[stage] for click in found["a"][index]]
            b = [click[stage] for click in found["b"][index]]
            for stat, fn, bar in (("median", median, 1.0),
                                  ("p99", lambda v: percentile(v, 99), 2.0)):
                va, vb = fn(a), fn(b)
                # The bars are for the press, whole and after the hooks; the rest is shown beside.
                barred = what == "press" and stage != 1
                rows.append(Row("latency", f"{label.format(what)}, {stat} of {n}", f"{vb:.3f} ms",
                                f"{va:.3f} ms", f"{vb - va:+.3f} ms",
                                f"b-a < {bar:g} ms" if barred else "",
                                verdict(vb - va < bar) if barred else ""))
    rows.append(Row("latency", f"X press -> target, slowest of {n}",
                    f"{max(c[0] for c in found['b'][0]):.3f} ms",
                    f"{max(c[0] for c in found['a'][0]):.3f} ms"))
    return rows


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clicks", type=int, default=1000, help="measured clicks of each kind")
    parser.add_argument("--json", help="write the rows here")
    args = parser.parse_args()
    load_before = benchlib.load_average()
    found = measure(args.clicks)
    results = Results(rows_for(found), [
        "latency: figure = (b) Button 4th remapped to Ctrl+C, X press -> WM_KEYDOWN of C "
        "(release: -> WM_KEYUP of C); baseline = (a) Button 5th unmapped, X press -> "
        "WM_XBUTTONDOWN; a and b alternate in one run; \"hooks\": the target's own low-level "
        "hook, called before the program's, stamps the button event",
        "clocks: host time.time_ns() (CLOCK_REALTIME) just before XTestFakeButtonEvent; the "
        "target's GetSystemTimePreciseAsFileTime, which Wine reads from the same CLOCK_REALTIME",
        f"discarded: {len(found['stepped'])} clicks across a step of the realtime clock, "
        f"{len(found['negative'])} with a receipt stamped before its sending"
        + "".join(f"; {d}" for d in (found["stepped"] + found["negative"])[:5]),
        f"machine: {load_before} at the start, {benchlib.load_average()} at the end",
    ])
    benchlib.print_table(results)
    results.write(args.json)
    return 0


if __name__ == "__main__":
    sys.exit(main())
