"""Shared parts of the measurements in bench/: the result rows and their table, percentiles,
what /proc tells about a process, and a watcher of X windows being mapped.

Every measurement script writes its rows as JSON (--json PATH) and prints them as a table;
bench/report.py joins the files of one run into one table.

Python 3 standard library only; the end-to-end scripts use tests/e2e/harness.py.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import glob
import json
import math
import os
import select
import sys
import time
from dataclasses import asdict, dataclass
from typing import Iterable, Optional

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import harness  # noqa: E402


# ---------------------------------------------------------------------------------------------
# Figures


def percentile(values: Iterable[float], q: float) -> float:
    """The q-th percentile (0 < q <= 100) by nearest rank: a value that was measured."""
    ordered = sorted(values)
    if not ordered:
        return math.nan
    rank = max(1, math.ceil(q / 100.0 * len(ordered)))
    return ordered[rank - 1]


def median(values: Iterable[float]) -> float:
    ordered = sorted(values)
    if not ordered:
        return math.nan
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2.0


def load_average() -> str:
    """The machine's load (1, 5 and 15 minutes) and its processors, for the notes of a run."""
    with open("/proc/loadavg") as f:
        one, five, fifteen = f.read().split()[:3]
    return f"load average {one} {five} {fifteen} on {os.cpu_count()} cores"


# ---------------------------------------------------------------------------------------------
# Result rows


@dataclass
class Row:
    section: str  # "native", "latency", "idle", "start-up"
    name: str
    figure: str  # the program's figure, formatted with its unit
    baseline: str = ""  # what it is measured against, formatted
    relation: str = ""  # ratio or difference against the baseline, formatted
    bar: str = ""  # the bar, in words
    verdict: str = ""  # "PASS", "FAIL" or "" (a figure without a bar)


@dataclass
class Results:
    rows: list
    notes: list

    def write(self, path: Optional[str]) -> None:
        if not path:
            return
        with open(path, "w") as f:
            json.dump({"rows": [asdict(r) for r in self.rows], "notes": self.notes}, f, indent=1)

    @staticmethod
    def read(path: str) -> "Results":
        with open(path) as f:
            data = json.load(f)
        return Results([Row(**r) for r in data["rows"]], list(data["notes"]))


def verdict(ok: bool) -> str:
    return "PASS" if ok else "FAIL"


def print_table(results: Results, out=sys.stdout) -> None:
    headers = ("measurement", "figure", "baseline", "ratio/diff", "bar", "")
    lines = [(r.name, r.figure, r.baseline, r.relation, r.bar, r.verdict) for r in results.rows]
    widths = [max(len(h), *(len(line[i]) for line in lines)) if lines else len(h)
              for i, h in enumerate(headers)]

    def fmt(cells) -> str:
        return "  ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()

    section = None
    print(fmt(headers), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    for row, line in zip(results.rows, lines):
        if row.section != section:
            section = row.section
            print(f"[{section}]", file=out)
        print(fmt(line), file=out)
    for note in results.notes:
        print(f"  * {note}", file=out)


# ---------------------------------------------------------------------------------------------
# Programs


def baseline_exe() -> str:
    """baseline_tray.exe: $QZ_BASELINE_EXE, else the newest one in build/*/bench/win32/."""
    path = os.environ.get("QZ_BASELINE_EXE")
    if path:
        if not os.path.isfile(path):
            raise harness.HarnessError(f"QZ_BASELINE_EXE={path}: no such file")
        return path
    found = glob.glob(os.path.join(REPO, "build", "*", "bench", "win32", "baseline_tray.exe"))
    if not found:
        raise harness.HarnessError("no build/*/bench/win32/baseline_tray.exe: build the Windows "
                                   "build's target baseline_tray, or set QZ_BASELINE_EXE")
    return max(found, key=os.path.getmtime)


# ---------------------------------------------------------------------------------------------
# What /proc tells about a process and its threads


CLOCK_TICK = os.sysconf("SC_CLK_TCK")


@dataclass
class ProcSample:
    cpu_ticks: int  # utime + stime of the whole process, in clock ticks
    cpu_ns: int  # time on a processor, summed over the threads (schedstat), in ns
    voluntary: int  # voluntary context switches summed over the threads: the wake-ups
    involuntary: int
    threads: int
    hwm_kib: int  # peak resident set (VmHWM)

    def minus(self, earlier: "ProcSample") -> "ProcSample":
        return ProcSample(self.cpu_ticks - earlier.cpu_ticks, self.cpu_ns - earlier.cpu_ns,
                          self.voluntary - earlier.voluntary,
                          self.involuntary - earlier.involuntary, self.threads, self.hwm_kib)


def _status_fields(path: str) -> dict:
    fields = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def sample_process(pid: int) -> ProcSample:
    """utime + stime from /proc/PID/stat; per thread (/proc/PID/task/*): schedstat's time on a
    processor and the context switches of status; VmHWM of the process."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    after_name = stat[stat.rfind(")") + 2:].split()
    ticks = int(after_name[11]) + int(after_name[12])  # fields 14 and 15: utime, stime
    cpu_ns = voluntary = involuntary = threads = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/schedstat") as f:
                cpu_ns += int(f.read().split()[0])
            status = _status_fields(f"{task}/status")
        except (OSError, ValueError):
            continue  # the thread ended while being read
        voluntary += int(status["voluntary_ctxt_switches"])
        involuntary += int(status["nonvoluntary_ctxt_switches"])
        threads += 1
    hwm = _status_fields(f"/proc/{pid}/status").get("VmHWM", "0 kB").split()[0]
    return ProcSample(ticks, cpu_ns, voluntary, involuntary, threads, int(hwm))


# ---------------------------------------------------------------------------------------------
# X: the moment a window is mapped


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


_MAP_NOTIFY = 19
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class MapWatcher:
    """Reports when a child of `parent` (an X window: Wine's virtual desktop, whose children are
    the desktop's top-level windows) is mapped with a given name. Event-driven: the host's
    clock is read as the MapNotify event is taken from the connection, within a fraction of a
    millisecond of the X server mapping the window."""

    def __init__(self, display: str, parent: int) -> None:
        self._x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self._x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise harness.HarnessError(f"cannot open X display {display}")
        x.XSelectInput(self._dpy, parent, _SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self._dpy)
        self._fd = x.XConnectionNumber(self._dpy)

    def _name(self, window: int) -> str:
        name = ctypes.c_char_p()
        if not self._x11.XFetchName(self._dpy, window, ctypes.byref(name)) or not name.value:
            return ""
        text = name.value.decode(errors="replace")
        self._x11.XFree(name)
        return text

    def drain(self) -> None:
        """Forgets the events so far."""
        event = _XEvent()
        while self._x11.XPending(self._dpy) > 0:
            self._x11.XNextEvent(self._dpy, ctypes.byref(event))

    def wait_mapped(self, name: str, timeout: float) -> int:
        """The host's realtime clock (ns) when a window named `name` was mapped."""
        deadline = time.monotonic() + timeout
        event = _XEvent()
        while True:
            while self._x11.XPending(self._dpy) > 0:
                self._x11.XNextEvent(self._dpy, ctypes.byref(event))
                now = time.time_ns()
                if event.type == _MAP_NOTIFY and self._name(event.xmap.window) == name:
                    return now
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise harness.HarnessError(f"timed out after {timeout:g} s waiting for a window "
                                           f"named {name!r} to be mapped")
            select.select([self._fd], [], [], remaining)

    def close(self) -> None:
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None
