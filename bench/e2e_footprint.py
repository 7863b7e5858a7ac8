#!/usr/bin/env python3
"""qzmouse.exe idle, at start-up and in memory, side by side with bench/baseline/baseline_tray.exe
(a hidden window, a tray icon and a message loop, built the same way), in one Wine session.

Idle: both programs started with "/hide" run together; after they have settled, their CPU time
and wake-ups are counted over the same minute. CPU time is utime + stime of /proc/PID/stat (clock
ticks) and, finer, the time on a processor that /proc/PID/task/*/schedstat gives per thread;
wake-ups are the voluntary context switches of /proc/PID/task/*/status summed over the threads
(a thread that sleeps in a wait and is woken switches once).

Start-up: launches alternate (baseline, program, baseline, ...) after one unmeasured launch of
each. The time runs from the host's clock read just before `wine PROGRAM` is started to the
MapNotify of the program's window named by its caption on the virtual desktop's X window (the
moment the window is shown). Peak memory is VmHWM of the program's process (the Wine loader
becomes the program's process), read once the window has been shown for a few seconds.

    bench/e2e_footprint.py [--seconds 60] [--launches 5] [--json PATH]
"""

from __future__ import annotations

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import Results, Row, median, verdict  # noqa: E402

import harness  # noqa: E402
import qz  # noqa: E402

BASELINE_TITLE = "QZ Baseline Tray"
SETTLE = 10.0  # seconds after start before the idle minute: start-up work has ended
SHOWN_FOR = 3.0  # seconds a shown window runs before its peak memory is read (timer 104: 2 s)


def install_baseline(s: harness.WineSession) -> str:
    folder = os.path.join(s.work, "baseline")
    os.makedirs(folder, exist_ok=True)
    exe = os.path.join(folder, "baseline_tray.exe")
    shutil.copyfile(benchlib.baseline_exe(), exe)
    return exe


def close(s: harness.WineSession, exe: str, program: harness.Program) -> None:
    """Ends a running program as its user would: a second start with "/close"."""
    s.run(exe, "/close")
    program.wait()


def measure_idle(s: harness.WineSession, qz_exe: str, base_exe: str, seconds: float) -> dict:
    base = s.start(base_exe, "/hide")
    program = s.start(qz_exe, "/hide")
    # The caption is set at the end of the start sequence; timer 107 then hides the window.
    harness.poll(lambda: (lambda w: w is not None and w["visible"] == "0")(qz.window(s)),
                 harness.WINDOW, "the property window, titled and hidden")
    time.sleep(SETTLE)
    before = {"qz": benchlib.sample_process(program.pid), "base": benchlib.sample_process(base.pid)}
    time.sleep(seconds)
    after = {"qz": benchlib.sample_process(program.pid), "base": benchlib.sample_process(base.pid)}
    close(s, qz_exe, program)
    close(s, base_exe, base)
    return {k: after[k].minus(before[k]) for k in after}


def measure_startup(s: harness.WineSession, qz_exe: str, base_exe: str, launches: int) -> dict:
    watcher = benchlib.MapWatcher(s.display, s.desktop_window)
    found: dict = {"qz": [], "base": [], "qz_hwm": [], "base_hwm": []}
    try:
        for round_ in range(launches + 1):  # round 0 warms the file cache and the prefix
            for key, exe, title in (("base", base_exe, BASELINE_TITLE), ("qz", qz_exe, qz.TITLE)):
                watcher.drain()
                begin = time.time_ns()
                program = s.start(exe)
                shown = watcher.wait_mapped(title, harness.WINDOW)
                time.sleep(SHOWN_FOR)
                hwm = benchlib.sample_process(program.pid).hwm_kib
                close(s, exe, program)
                if round_ > 0:
                    found[key].append((shown - begin) / 1e6)
                    found[key + "_hwm"].append(hwm)
    finally:
        watcher.close()
    return found


def rows_for(idle: dict, seconds: float, startup: dict) -> list:
    per_minute = 60.0 / seconds
    q, b = idle["qz"], idle["base"]
    tick_ms = 1000.0 / benchlib.CLOCK_TICK
    rows = [
        Row("idle", "CPU time per minute, utime+stime",
            f"{q.cpu_ticks * tick_ms * per_minute:.0f} ms",
            f"{b.cpu_ticks * tick_ms * per_minute:.0f} ms",
            f"{(q.cpu_ticks - b.cpu_ticks) * tick_ms * per_minute:+.0f} ms", "<= baseline",
            verdict(q.cpu_ticks <= b.cpu_ticks)),
        Row("idle", "CPU time per minute, schedstat", f"{q.cpu_ns / 1e6 * per_minute:.2f} ms",
            f"{b.cpu_ns / 1e6 * per_minute:.2f} ms",
            f"{(q.cpu_ns - b.cpu_ns) / 1e6 * per_minute:+.2f} ms", "<= baseline",
            verdict(q.cpu_ns <= b.cpu_ns)),
        Row("idle", "wake-ups per minute (voluntary switches)",
            f"{q.voluntary * per_minute:.0f}", f"{b.voluntary * per_minute:.0f}",
            f"{(q.voluntary - b.voluntary) * per_minute:+.0f}", "<= baseline",
            verdict(q.voluntary <= b.voluntary)),
        Row("idle", "involuntary switches per minute", f"{q.involuntary * per_minute:.0f}",
            f"{b.involuntary * per_minute:.0f}"),
        Row("idle", "threads", str(q.threads), str(b.threads)),
    ]
    sq, sb = median(startup["qz"]), median(startup["base"])
    hq, hb = median(startup["qz_hwm"]) / 1024.0, median(startup["base_hwm"]) / 1024.0
    n = len(startup["qz"])
    rows += [
        Row("start-up", f"launch -> window shown, median of {n}", f"{sq:.0f} ms", f"{sb:.0f} ms",
            f"x{sq / sb:.2f}", "<= x1.5", verdict(sq <= 1.5 * sb)),
        Row("start-up", f"launch -> window shown, slowest of {n}", f"{max(startup['qz']):.0f} ms",
            f"{max(startup['base']):.0f} ms"),
        Row("start-up", "peak memory (VmHWM), median", f"{hq:.1f} MiB", f"{hb:.1f} MiB",
            f"{hq - hb:+.1f} MiB", "<= +10 MiB", verdict(hq - hb <= 10.0)),
    ]
    return rows


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0, help="length of the idle window")
    parser.add_argument("--launches", type=int, default=5, help="measured launches of each")
    parser.add_argument("--json", help="write the rows here")
    args = parser.parse_args()

    load_before = benchlib.load_average()
    with harness.WineSession() as s:
        qz_exe = qz.install_program(s)
        base_exe = install_baseline(s)
        s.reg_delete(qz.SETTINGS_KEY)
        idle = measure_idle(s, qz_exe, base_exe, args.seconds)
        startup = measure_startup(s, qz_exe, base_exe, args.launches)
    results = Results(rows_for(idle, args.seconds, startup), [
        f"idle: both programs hidden (\"/hide\") in one Wine desktop over the same "
        f"{args.seconds:g} s; wake-ups = voluntary context switches summed over "
        "/proc/PID/task/*; CPU = utime+stime (ticks of "
        f"{1000 // benchlib.CLOCK_TICK} ms) and schedstat (ns)",
        "start-up: host clock before `wine PROGRAM` to the X MapNotify of the captioned window; "
        "launches alternate; VmHWM read after the window has shown for "
        f"{SHOWN_FOR:g} s",
        f"machine: {load_before} at the start, {benchlib.load_average()} at the end",
    ])
    benchlib.print_table(results)
    results.write(args.json)
    return 0


if __name__ == "__main__":
    sys.exit(main())
