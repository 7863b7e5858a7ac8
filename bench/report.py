#!/usr/bin/env python3
"""The table of one benchmark run.

    bench/report.py native BENCH.json ROWS.json   Google Benchmark's JSON (engine_bench run with
                                                  --benchmark_repetitions and aggregates) into
                                                  result rows with the bars of the hot paths
    bench/report.py device BENCH.json ROWS.json   the same of device_bench: the device link's CPU
                                                  time per operation beside the virtual sleeps
                                                  it writes (figures without a bar)
    bench/report.py table ROWS.json...            one table of the rows of several measurements

The native and device figures are CPU time per iteration (the process's CPU clock, so time the
shared machine gives to other processes does not count); wall-clock medians go into the notes.
Medians and p99 are taken over the repetitions (each repetition is the mean of its iterations).
"""

from __future__ import annotations

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Results, Row, print_table, verdict  # noqa: E402

EMPTY = "BM_EmptyCall"
# What the hook procedure calls (with the bar), then the table look-up alone (for reference).
HOOK = {"BM_HookProcDecisionMove": "hook decision per event, move",
        "BM_HookProcDecisionButton": "hook decision per event, button",
        "BM_HookDecisionMove": "table look-up alone, move",
        "BM_HookDecisionButton": "table look-up alone, button"}
HOOK_WITH_BAR = ("BM_HookProcDecisionMove", "BM_HookProcDecisionButton")
RAW = "BM_RawTransition"
EDGE = "BM_EdgeRawToSink"
COMBO = "BM_KeyComboRecords"
HOOK_PATH = [*HOOK, RAW, EDGE, COMBO]  # where no allocation may happen
HOOK_BAR = 3.0  # times the empty call
EDGE_BAR_NS = 1000.0  # a thousandth of the 1 ms between events of a 1000 Hz mouse


def load_aggregates(bench_json: str, names: list) -> tuple:
    """Google Benchmark's JSON and its aggregates by run name, then by statistic ("median",
    "p99", ...); every run in `names` must have its median and p99."""
    with open(bench_json) as f:
        data = json.load(f)
    stats: dict = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "aggregate":
            continue
        stats.setdefault(b["run_name"], {})[b["aggregate_name"]] = b
    missing = [n for n in names if n not in stats or not {"median", "p99"} <= stats[n].keys()]
    if missing:
        raise SystemExit(f"report: no median/p99 aggregates for {missing} in {bench_json} "
                         "(run with --benchmark_repetitions and aggregates)")
    return data, stats


def context_note(section: str, data: dict) -> str:
    context = data.get("context", {})
    return (f"{section}: {context.get('num_cpus', '?')} cores, load average "
            f"{' '.join(f'{x:.2f}' for x in context.get('load_avg', []))} during the run; "
            f"Google Benchmark library built as {context.get('library_build_type', '?')}")


def native_rows(bench_json: str) -> Results:
    data, stats = load_aggregates(bench_json, [EMPTY, *HOOK_PATH])

    def cpu(name: str, stat: str) -> float:
        return stats[name][stat]["cpu_time"]

    reps = stats[EMPTY]["median"]["repetitions"]
    rows = []
    for stat in ("median", "p99"):
        empty = cpu(EMPTY, stat)
        for name, label in HOOK.items():
            ratio = cpu(name, stat) / empty
            barred = name in HOOK_WITH_BAR
            rows.append(Row("native", f"{label}, {stat}", f"{cpu(name, stat):.2f} ns",
                            f"{empty:.2f} ns empty call", f"x{ratio:.2f}",
                            f"<= x{HOOK_BAR:g}" if barred else "",
                            verdict(ratio <= HOOK_BAR) if barred else ""))
    for stat in ("median", "p99"):
        rows.append(Row("native", f"raw-input transition per record, {stat}",
                        f"{cpu(RAW, stat):.2f} ns"))
    records = stats[EDGE]["median"].get("records", 0)  # sent into the sink per edge
    for stat in ("median", "p99"):
        edge = cpu(EDGE, stat)
        rows.append(Row("native", f"edge raw input -> dispatcher -> sink ({records:g} records), "
                        f"{stat}", f"{edge:.1f} ns", f"{EDGE_BAR_NS:.0f} ns",
                        f"x{edge / EDGE_BAR_NS:.3f}", "< 1 us", verdict(edge < EDGE_BAR_NS)))
    for stat in ("median", "p99"):
        rows.append(Row("native", f"records of one KeyCombo (9 records), {stat}",
                        f"{cpu(COMBO, stat):.1f} ns"))
    allocations = sum(stats[n]["mean"].get("allocs", 0.0) for n in HOOK_PATH)
    rows.append(Row("native", "allocations per event on the hook path", f"{allocations:g}", "0",
                    "", "zero", verdict(allocations == 0)))

    wall = ", ".join(f"{n.removeprefix('BM_')} {stats[n]['median']['real_time']:.1f}"
                     for n in [EMPTY, *HOOK_PATH])
    notes = [
        f"native: CPU time per iteration, median and p99 over {reps} repetitions; wall-clock "
        f"medians (ns): {wall}",
        context_note("native", data),
    ]
    return Results(rows, notes)


# The device link against the simulated mouse (device_bench): every sleep is virtual, so the
# CPU time is what an operation costs beyond the sleeps it writes.
DEVICE_EMPTY = "BM_EmptyCall"
DEVICE = {"BM_ExchangeByPath": "one exchange by path",
          "BM_PowerLevelStep": "power-level step (LP+)",
          "BM_WriteMemory32": "32-byte memory block write",
          "BM_RefreshDevices": "discovery and registration of one mouse"}
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def device_rows(bench_json: str) -> Results:
    data, stats = load_aggregates(bench_json, [DEVICE_EMPTY, *DEVICE])

    def cpu_ns(name: str, stat: str) -> float:
        b = stats[name][stat]
        return b["cpu_time"] * UNIT_NS[b.get("time_unit", "ns")]

    def count(b: dict, counter: str, noun: str) -> str:
        n = b.get(counter, 0)
        return f"{n:g} {noun}{'' if n == 1 else 's'}"

    reps = stats[DEVICE_EMPTY]["median"]["repetitions"]
    rows = []
    for name, label in DEVICE.items():
        median = stats[name]["median"]  # the counters are the same in every repetition
        sleep_ms = median.get("sleep_ms", 0.0)
        traffic = ", ".join([count(median, "gets", "read"), count(median, "sets", "write"),
                             count(median, "opens", "open")])
        for stat in ("median", "p99"):
            cpu_us = cpu_ns(name, stat) / 1e3
            share = f"{100.0 * cpu_us / (sleep_ms * 1e3):.3g}% of the sleeps" if sleep_ms else ""
            rows.append(Row("device", f"{label} ({traffic}), {stat}", f"{cpu_us:.2f} us CPU",
                            f"{sleep_ms:g} ms in {count(median, 'sleeps', 'sleep')}", share))

    wall = ", ".join(f"{n.removeprefix('BM_')} {stats[n]['median']['real_time']:.3g}"
                     f" {stats[n]['median'].get('time_unit', 'ns')}" for n in DEVICE)
    notes = [
        f"device: CPU time per operation against the simulated mouse with every sleep virtual "
        f"(the link's code and the simulator's), median and p99 over {reps} repetitions; "
        f"an empty call of the exchange's shape takes {cpu_ns(DEVICE_EMPTY, 'median'):.2f} ns",
        f"device: wall-clock medians: {wall}",
        context_note("device", data),
    ]
    return Results(rows, notes)


def main(argv: list) -> int:
    if len(argv) == 4 and argv[1] in ("native", "device"):
        results = (native_rows if argv[1] == "native" else device_rows)(argv[2])
        results.write(argv[3])
        print_table(results)
        return 0
    if len(argv) >= 3 and argv[1] == "table":
        rows, notes = [], []
        for path in argv[2:]:
            part = Results.read(path)
            rows += part.rows
            notes += part.notes
        results = Results(rows, notes)
        print_table(results)
        failed = [r.name for r in rows if r.verdict == "FAIL"]
        print(f"\n{sum(r.verdict == 'PASS' for r in rows)} bars met, {len(failed)} not met"
              + (": " + "; ".join(failed) if failed else ""))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
