"""End-to-end harness: Windows programs under Wine, driven by real X input.

A `WineSession` owns, for its lifetime:
  - its own Xvfb (a free display, chosen by Xvfb itself through -displayfd, so two sessions
    started at the same moment never race for a display number),
  - a fresh 64-bit Wine prefix in a temporary folder, made by scripts/wine-prefix.sh (the one
    Wine environment of the project: no mono/gecko prompts, the Windows font families mapped to
    Liberation Sans, every program placed in one virtual desktop) with the tests' virtual mouse
    installed (tests/vmouse); with $QZ_E2E_PREFIX_TEMPLATE set (scripts/test.sh sets it), the
    first session of a test run prepares the prefix there and every session copies it,
  - the virtual desktop "qz" (explorer /desktop=qz,1024x768), which covers the whole X screen, so
    that X root coordinates are Windows screen coordinates,
  - every program it starts in that desktop (all started without address randomisation, which
    can make a Wine start fail: `fixed_address_layout`).
On close (and on failure, and through a detached reaper even when the test process is killed) it
ends every process it started by its id, runs `wineserver -k` for its own prefix, kills by id any
process still carrying the prefix, stops Xvfb and removes its folders.

Every wait is a bounded poll that fails with `HarnessError` (an AssertionError, so unittest
reports a timed-out expectation as a failure) naming what it waited for. A session costs a prefix
(15 to 20 s here to make, about 2 s to copy): open one per test file (setUpModule /
tearDownModule).

    with WineSession() as s:
        target = s.start_target(title="QZ Target")          # qz_target.exe, waits for READY
        since = target.log.mark()
        s.click(*target.client_point(50, 50), button=8)     # xdotool, X button 1
        target.log.wait_events({"XBUTTONDOWN", "XBUTTONUP"}, 2, since)

Services: start/run (programs in the desktop, exit codes), start_target, processes/running/
wait_running/wait_gone (the prefix's processes, from /proc), reg_query/reg_add/reg_delete,
find_windows/wait_window/wait_no_window/window_geometry, click/move/button_down/button_up/key/
type_text (xdotool), key_exact and xtest (single XTest events), screenshot/pixel/wait_pixel,
wine_run (any command in the prefix's environment); filetime_now for the log's clock.

Python 3 standard library only (ctypes reaches the system's libX11/libXtst for XTest).
"""

from __future__ import annotations

import atexit
import fcntl
import ctypes
import ctypes.util
import glob
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional, TypeVar

SCREEN = (1024, 768)
WINE_PREFIX_SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "scripts", "wine-prefix.sh")
DESKTOP = "qz"
FILETIME_UNIX_EPOCH = 116444736000000000  # 1970-01-01 in 100-ns units since 1601

# Upper bounds, in seconds. They are generous because the machine is small and shared: a passing
# run never waits for them, a failing one reports which wait ran out.
XVFB_START = 20
WINEBOOT = 300
WINE_COMMAND = 120
WINDOW = 90
LOG_EVENT = 20
PROCESS_CHANGE = 30
TEARDOWN = 30

T = TypeVar("T")


class HarnessError(AssertionError):
    """A bounded wait ran out, or a helper process failed."""


def poll(probe: Callable[[], T], timeout: float, what: "str | Callable[[], str]",
         interval: float = 0.05) -> T:
    """Calls `probe` until it returns something truthy; fails after `timeout` seconds.
    `what` names the awaited thing in the failure message (a callable is asked only then)."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= deadline:
            text = what() if callable(what) else what
            raise HarnessError(f"timed out after {timeout:g} s waiting for {text}")
        time.sleep(interval)


ADDR_NO_RANDOMIZE = 0x0040000  # <linux/personality.h>


def fixed_address_layout() -> None:
    """Every program this process starts from now on, and all they start, runs without address
    randomisation (as under `setarch -R`). Wine maps the shared user data page at 0x7ffe0000;
    Debian's wine64 has no preloader to reserve that address, and the kernel puts the loader's
    heap anywhere in the 1 GiB above the loader (0x7d000000). About one start in three thousand
    the heap covers the page, and the start ends with exit code 1 before the program runs ("failed
    to map the shared user data", silenced by WINEDEBUG=-all). Unrandomised, the heap begins
    right after the loader, 48 MiB below the page."""
    libc = ctypes.CDLL(None, use_errno=True)
    current = libc.personality(0xFFFFFFFF)
    if current == -1 or libc.personality(current | ADDR_NO_RANDOMIZE) == -1:
        raise HarnessError(f"personality failed: {os.strerror(ctypes.get_errno())}")


def windows_path(path: str) -> str:
    """The Windows name of a host path: drive Z: is the host's root in every Wine prefix."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# Processes


@dataclass(frozen=True)
class WineProcess:
    pid: int
    name: str  # the kernel's name of the process: the .exe file name, at most 15 characters
    cmdline: str
    start_time: int  # clock ticks after boot; tells a process from a later one with the same id


def _read(path: str) -> Optional[bytes]:
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def _stat_fields(pid: int) -> Optional[list[str]]:
    """Fields of /proc/PID/stat after the command name: [state, ppid, ...]."""
    stat = _read(f"/proc/{pid}/stat")
    if stat is None:
        return None
    text = stat.decode(errors="replace")
    return text[text.rfind(")") + 2 :].split()


def process_start_time(pid: int) -> Optional[int]:
    fields = _stat_fields(pid)
    return int(fields[19]) if fields else None


def prefix_processes(prefix: str) -> list[WineProcess]:
    """Live processes (zombies excluded) whose environment names this Wine prefix.

    Every process Wine starts inherits WINEPREFIX, including wineserver and the services the
    prefix runs; nothing else on the machine carries this temporary path.
    """
    needle = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        environ = _read(f"/proc/{pid}/environ")
        if environ is None or needle not in environ.split(b"\0"):
            continue
        fields = _stat_fields(pid)
        if not fields or fields[0] in ("Z", "X"):
            continue
        name = (_read(f"/proc/{pid}/comm") or b"").decode(errors="replace").strip()
        cmdline = (_read(f"/proc/{pid}/cmdline") or b"").replace(b"\0", b" ")
        found.append(WineProcess(pid, name, cmdline.decode(errors="replace").strip(),
                                 int(fields[19])))
    return found


def _matches_exe(process: WineProcess, exe_name: str) -> bool:
    """True when the process runs the program `exe_name` ("qzmouse.exe"), case-insensitively."""
    wanted = exe_name.lower()
    # The kernel keeps 15 characters of the name.
    if process.name and process.name.lower() == wanted[:15]:
        return True
    first = process.cmdline.split(" ", 1)[0]
    return re.split(r"[\\/]", first)[-1].lower() == wanted


def _kill_verified(pid: int, start_time: int, sig: int = signal.SIGKILL) -> None:
    """Sends `sig` to `pid` only while it is still the process that was seen."""
    if process_start_time(pid) == start_time:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


def _wineserver_dir(prefix: str) -> Optional[str]:
    """wineserver's socket folder of this prefix: /tmp/.wine-UID/server-DEV-INODE."""
    try:
        st = os.stat(prefix)
    except OSError:
        return None
    return f"/tmp/.wine-{os.getuid()}/server-{st.st_dev:x}-{st.st_ino:x}"


def _end_prefix(prefix: str, env: dict, problems: list[str]) -> None:
    """Ends every process of `prefix`: wineserver -k, then SIGKILL by id for any that remain."""
    server_dir = _wineserver_dir(prefix)
    if prefix_processes(prefix):
        try:
            subprocess.run(["wineserver", "-k"], env=env, timeout=TEARDOWN,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            problems.append("wineserver -k did not return")
    try:
        poll(lambda: not prefix_processes(prefix), TEARDOWN, "the prefix's processes to end")
    except HarnessError:
        for p in prefix_processes(prefix):
            _kill_verified(p.pid, p.start_time)
        try:
            poll(lambda: not prefix_processes(prefix), 10, "killed processes to go")
        except HarnessError:
            problems.append("processes outlived SIGKILL: " +
                            ", ".join(f"{p.pid} {p.name}" for p in prefix_processes(prefix)))
    if server_dir and os.path.isdir(server_dir):
        shutil.rmtree(server_dir, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# The reaper: a detached process that cleans up after a test process that was killed outright
# (ctest's timeout sends SIGKILL, which no handler sees). It reads state lines on stdin; a clean
# close sends {"done": true}; end of input without it means the owner died.


def _reaper_main() -> None:
    if os.fork() > 0:  # detach, so that killing the owner's process tree spares the reaper
        os._exit(0)
    os.setsid()
    state: dict = {}
    for line in sys.stdin:
        message = json.loads(line)
        if message.get("done"):
            return
        state.update(message)
    problems: list[str] = []
    if "prefix" in state:
        _end_prefix(state["prefix"], state["env"], problems)
    for pid, start_time in state.get("pids", []):
        _kill_verified(pid, start_time)
    if "root" in state:
        shutil.rmtree(state["root"], ignore_errors=True)


class _Reaper:
    def __init__(self) -> None:
        launcher = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--reaper"], stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
            text=True)
        self._pipe = launcher.stdin
        launcher.wait(timeout=30)  # the launcher forks the reaper and returns at once
        self._pids: list[tuple[int, int]] = []

    def tell(self, **state) -> None:
        try:
            self._pipe.write(json.dumps(state) + "\n")
            self._pipe.flush()
        except (BrokenPipeError, ValueError):
            pass  # the reaper is gone: the session's own close still cleans up

    def watch(self, pid: int) -> None:
        start_time = process_start_time(pid)
        if start_time is not None:
            self._pids.append((pid, start_time))
            self.tell(pids=self._pids)

    def release(self) -> None:
        self.tell(done=True)
        try:
            self._pipe.close()
        except (BrokenPipeError, ValueError):
            pass


# ---------------------------------------------------------------------------------------------
# The target window's log


@dataclass
class Record:
    """One line of the target's log: "<filetime> <EVENT> name=value ..."."""

    index: int
    time: int  # 100-ns units since 1601 (GetSystemTimePreciseAsFileTime)
    event: str
    fields: dict[str, str] = field(default_factory=dict)

    def __getitem__(self, name: str):
        """The field's value: an int when it reads as one (decimal or 0x...), else the text."""
        value = self.fields[name]
        number = _number(value)
        return value if number is None else number

    def rect(self, name: str) -> tuple[int, int, int, int]:
        left, top, right, bottom = (int(v) for v in self.fields[name].split(","))
        return left, top, right, bottom

    def matches(self, event: Optional[str], expected: dict) -> bool:
        if event is not None and self.event != event:
            return False
        for name, want in expected.items():
            if name not in self.fields:
                return False
            have = self[name]
            if isinstance(want, int) and not isinstance(have, int):
                return False
            if have != want:
                return False
        return True

    def __str__(self) -> str:
        return " ".join([self.event] + [f"{k}={v}" for k, v in self.fields.items()])


def _number(text: str) -> Optional[int]:
    try:
        return int(text, 0)
    except ValueError:
        return None


class TargetLog:
    """Reads the target's log as it grows. `since` values are record indexes (see `mark`)."""

    def __init__(self, path: str) -> None:
        self.path = path

    def records(self) -> list[Record]:
        data = _read(self.path) or b""
        lines = data.decode(errors="replace").split("\n")[:-1]  # a partial last line waits
        records = []
        for index, line in enumerate(lines):
            parts = line.split()
            fields = dict(p.split("=", 1) for p in parts[2:] if "=" in p)
            records.append(Record(index, int(parts[0]), parts[1], fields))
        return records

    def mark(self) -> int:
        """The index the next record will have: pass it as `since` to see only later ones."""
        return len(self.records())

    def find(self, event: Optional[str] = None, since: int = 0, **expected) -> list[Record]:
        return [r for r in self.records()[since:] if r.matches(event, expected)]

    def wait_for(self, event: Optional[str] = None, since: int = 0, timeout: float = LOG_EVENT,
                 **expected) -> Record:
        """The first record at or after `since` with this event and these field values."""
        what = " ".join([event or "any event"] + [f"{k}={v}" for k, v in expected.items()])
        found = poll(lambda: self.find(event, since, **expected), timeout,
                     lambda: f"'{what}' in {self.path}{self._tail(since)}")
        return found[0]

    def wait_events(self, events: Iterable[str], count: int, since: int = 0,
                    timeout: float = LOG_EVENT) -> list[Record]:
        """The first `count` records at or after `since` whose event is one of `events`."""
        wanted = set(events)

        def probe() -> Optional[list[Record]]:
            found = [r for r in self.records()[since:] if r.event in wanted]
            return found[:count] if len(found) >= count else None

        return poll(probe, timeout,
                    lambda: f"{count} of {sorted(wanted)} in {self.path}{self._tail(since)}")

    def _tail(self, since: int) -> str:
        recent = self.records()[since:][-20:]
        return "; log since then: " + (" | ".join(str(r) for r in recent) if recent else "empty")


# ---------------------------------------------------------------------------------------------
# Exact X input through XTest (xdotool's `key` presses extra modifiers for modifier keysyms,
# e.g. Control_L along with Control_R; this sends exactly one key).


class XTest:
    def __init__(self, display: str) -> None:
        self._x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x11.XStringToKeysym.restype = ctypes.c_ulong
        self._x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self._x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self._x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self._xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                    ctypes.c_ulong]
        self._xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_ulong]
        self._dpy = self._x11.XOpenDisplay(display.encode())
        if not self._dpy:
            raise HarnessError(f"cannot open X display {display}")

    def keycode(self, keysym_name: str) -> int:
        keysym = self._x11.XStringToKeysym(keysym_name.encode())
        code = self._x11.XKeysymToKeycode(self._dpy, keysym) if keysym else 0
        if not code:
            raise HarnessError(f"no keycode for keysym {keysym_name!r}")
        return code

    def key(self, keysym_name: str, down: bool) -> None:
        self._xtst.XTestFakeKeyEvent(self._dpy, self.keycode(keysym_name), int(down), 0)
        self._x11.XSync(self._dpy, 0)

    def button(self, button: int, down: bool) -> None:
        self._xtst.XTestFakeButtonEvent(self._dpy, button, int(down), 0)
        self._x11.XSync(self._dpy, 0)

    def move(self, x: int, y: int) -> None:
        self._xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        self._x11.XSync(self._dpy, 0)

    def click(self, x: int, y: int, button: int = 1, count: int = 1) -> None:
        """A move and `count` clicks, sent together and flushed once."""
        self._xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        for _ in range(count):
            self._xtst.XTestFakeButtonEvent(self._dpy, button, 1, 0)
            self._xtst.XTestFakeButtonEvent(self._dpy, button, 0, 0)
        self._x11.XSync(self._dpy, 0)

    def close(self) -> None:
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None


# ---------------------------------------------------------------------------------------------
# Programs and the target window


class Program:
    """A Windows program started by the session (`wine PROGRAM ARGS`): the Wine loader becomes
    the program's own process, so `pid` is the program and `wait` gives its exit code."""

    def __init__(self, popen: subprocess.Popen, exe: str, output_path: str) -> None:
        self.popen = popen
        self.exe = exe
        self.output_path = output_path

    @property
    def pid(self) -> int:
        return self.popen.pid

    def running(self) -> bool:
        return self.popen.poll() is None

    def wait(self, timeout: float = PROCESS_CHANGE) -> int:
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"timed out after {timeout:g} s waiting for "
                               f"{os.path.basename(self.exe)} (pid {self.pid}) to exit") from None

    def output(self) -> str:
        return (_read(self.output_path) or b"").decode(errors="replace")


class VirtualMouse:
    """The tests' virtual mouse (tests/vmouse) as qz_vmouse.exe serves it: one command a line
    ("buttons 20", "emit 1 11 0 4 20", "busy on", "never-answer on", "garbage on", "unplug",
    "plug"), each answered "ok" or "failed"."""

    def __init__(self, program: Program) -> None:
        self.program = program

    def _answers(self) -> list[str]:
        return [w for w in self.program.output().split() if w in ("ok", "failed")]

    def command(self, line: str, timeout: float = PROCESS_CHANGE) -> None:
        before = len(self._answers())
        self.program.popen.stdin.write(line.encode() + b"\n")
        self.program.popen.stdin.flush()
        answers = poll(lambda: self._answers()[before:], timeout, f"the virtual mouse: {line}")
        if answers[0] != "ok":
            raise HarnessError(f"the virtual mouse failed: {line}")

    def buttons(self, mask: int) -> None:
        """The vendor button report (1, 18, 0, 4, mask): Button 6th is bit 0x20."""
        self.command(f"buttons {mask:x}")


class Target:
    """A running qz_target.exe: its program, its log and the geometry from its READY line."""

    def __init__(self, program: Program, log: TargetLog, ready: Record) -> None:
        self.program = program
        self.log = log
        self.ready = ready
        self.hwnd = ready["hwnd"]
        self.client = ready.rect("client")  # screen coordinates: left, top, right, bottom
        self.window = ready.rect("window")
        self.hbar = ready.rect("hbar") if "hbar" in ready.fields else None
        self.hbar_arrow = ready["arrow"] if "arrow" in ready.fields else None
        self.hbar_control = ready["hctl"] if "hctl" in ready.fields else None

    def client_point(self, x: int, y: int) -> tuple[int, int]:
        """Screen point of client coordinates (x, y)."""
        return self.client[0] + x, self.client[1] + y

    def center(self) -> tuple[int, int]:
        return (self.client[0] + self.client[2]) // 2, (self.client[1] + self.client[3]) // 2

    def hbar_right_arrow(self) -> tuple[int, int]:
        if self.hbar is None:
            raise HarnessError("the target has no horizontal scroll bar")
        left, top, right, bottom = self.hbar
        return right - 1 - self.hbar_arrow // 2, (top + bottom) // 2


# ---------------------------------------------------------------------------------------------
# The session


_open_sessions: "set[WineSession]" = set()


def _close_open_sessions() -> None:
    for session in list(_open_sessions):
        session.close(raise_problems=False)


atexit.register(_close_open_sessions)


def _exit_on_sigterm(signum, frame):  # noqa: ARG001
    # unittest records SystemExit raised inside a test as an error and runs on; leave at once
    # instead: the reaper sees its pipe close and ends the sessions' processes.
    os._exit(128 + signum)


class WineSession:
    """Xvfb + a fresh Wine prefix + the virtual desktop; see the module's notes."""

    def __init__(self, screen: tuple[int, int] = SCREEN, desktop: str = DESKTOP) -> None:
        self.screen = screen
        self.desktop = desktop
        self.root: Optional[str] = None
        self.prefix: Optional[str] = None
        self.work: Optional[str] = None  # a scratch folder for logs, copies of programs, files
        self.display: Optional[str] = None
        self.env: dict = {}
        self.timings: dict[str, float] = {}
        self._xvfb: Optional[subprocess.Popen] = None
        self._programs: list[Program] = []
        self._reaper: Optional[_Reaper] = None
        self._xtest: Optional[XTest] = None
        self._closed = False
        self._count = 0

    # -- lifetime ---------------------------------------------------------------------------

    def __enter__(self) -> "WineSession":
        return self.open()

    def __exit__(self, exc_type, exc, tb) -> None:
        self.close(raise_problems=exc_type is None)

    def open(self) -> "WineSession":
        """Starts Xvfb, makes the prefix and opens the desktop; `close` undoes it all."""
        if threading.current_thread() is threading.main_thread():
            signal.signal(signal.SIGTERM, _exit_on_sigterm)
        fixed_address_layout()
        _open_sessions.add(self)
        try:
            self._reaper = _Reaper()
            self.root = tempfile.mkdtemp(prefix="qz-e2e-")
            self._reaper.tell(root=self.root)
            self.prefix = os.path.join(self.root, "prefix")
            self.work = os.path.join(self.root, "work")
            os.mkdir(self.work)
            for step, action in (("xvfb", self._start_xvfb), ("prefix", self._make_prefix),
                                 ("desktop", self._start_desktop)):
                begin = time.monotonic()
                action()
                self.timings[step] = time.monotonic() - begin
        except BaseException:
            self.close(raise_problems=False)
            raise
        return self

    def close(self, raise_problems: bool = True) -> None:
        """Ends everything the session started and removes its folders. Idempotent."""
        if self._closed:
            return
        self._closed = True
        _open_sessions.discard(self)
        problems: list[str] = []
        if self._xtest is not None:
            self._xtest.close()
        if self.prefix is not None and self.env:
            _end_prefix(self.prefix, self.env, problems)
        for program in self._programs:
            self._end_popen(program.popen, problems)
        if self._xvfb is not None:
            self._xvfb.terminate()
            self._end_popen(self._xvfb, problems)
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            if os.path.exists(self.root):
                problems.append(f"could not remove {self.root}")
        if self._reaper is not None:
            self._reaper.release()
        if problems and raise_problems:
            raise HarnessError("session teardown: " + "; ".join(problems))

    @staticmethod
    def _end_popen(popen: subprocess.Popen, problems: list[str]) -> None:
        try:
            popen.wait(timeout=TEARDOWN)
        except subprocess.TimeoutExpired:
            popen.kill()  # by its id
            try:
                popen.wait(timeout=10)
            except subprocess.TimeoutExpired:
                problems.append(f"process {popen.pid} ({popen.args[0]}) outlived SIGKILL")

    def _start_xvfb(self) -> None:
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "wb")
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        finally:
            os.close(write_end)
            log.close()
        self._reaper.watch(self._xvfb.pid)
        try:
            # Xvfb writes the display number once it accepts connections.
            number = b""
            deadline = time.monotonic() + XVFB_START
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(remaining, 0))
                if not ready:
                    raise HarnessError(f"timed out after {XVFB_START} s waiting for Xvfb to "
                                       "report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise HarnessError("Xvfb exited before reporting a display: " +
                                       (_read(os.path.join(self.work, "xvfb.log")) or b"").decode(
                                           errors="replace")[-500:])
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        poll(lambda: subprocess.run(["xdpyinfo", "-display", self.display],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=10).returncode == 0,
             XVFB_START, f"Xvfb on {self.display} to answer xdpyinfo")

    def _make_prefix(self) -> None:
        env = dict(os.environ)
        for name in ("WINESERVER", "WINEARCH", "WINEDLLPATH"):
            env.pop(name, None)
        env.update(wine_variables())
        env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, LC_ALL="C.UTF-8")
        self.env = env
        self._reaper.tell(prefix=self.prefix, env=env)
        template_root = os.environ.get("QZ_E2E_PREFIX_TEMPLATE")
        if template_root:
            self._copy_template(template_root)
        else:
            self._prepare(self.prefix)

    def _prepare(self, prefix: str) -> None:
        """Makes a prefix of the project's one Wine environment (scripts/wine-prefix.sh), with
        this session's virtual desktop and the virtual mouse installed."""
        env = dict(self.env, WINEPREFIX=prefix)
        steps = (["make"], ["desktop", self.desktop, f"{self.screen[0]}x{self.screen[1]}"],
                 ["vmouse", vmouse_tool(), vmouse_inf()])
        for step in steps:
            try:
                result = subprocess.run(["bash", WINE_PREFIX_SCRIPT, *step], env=env,
                                        cwd=self.work, timeout=WINEBOOT, stdin=subprocess.DEVNULL,
                                        capture_output=True)
            except subprocess.TimeoutExpired:
                raise HarnessError(f"timed out after {WINEBOOT} s making the prefix: "
                                   f"{step[0]}") from None
            if result.returncode != 0:
                raise HarnessError(f"making the prefix failed at {step[0]}: "
                                   f"{result.stderr.decode(errors='replace')[-500:]}")

    def _copy_template(self, template_root: str) -> None:
        """One prefix per test run: the first session of the run prepares it under
        `template_root` (holding a lock there), and every session copies it."""
        os.makedirs(template_root, exist_ok=True)
        size = f"{self.screen[0]}x{self.screen[1]}"
        template = os.path.join(template_root, f"prefix-{self.desktop}-{size}")
        with open(os.path.join(template_root, "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(template, ".complete")):
                shutil.rmtree(template, ignore_errors=True)
                self._reaper.tell(prefix=template, env=dict(self.env, WINEPREFIX=template))
                try:
                    self._prepare(template)
                finally:
                    _end_prefix(template, dict(self.env, WINEPREFIX=template), [])
                    self._reaper.tell(prefix=self.prefix, env=self.env)
                open(os.path.join(template, ".complete"), "w").close()
        result = subprocess.run(["cp", "-a", template, self.prefix], capture_output=True,
                                timeout=WINEBOOT)
        if result.returncode != 0:
            raise HarnessError(f"copying the prefix failed: {result.stderr.decode()[-500:]}")

    def _start_desktop(self) -> None:
        desktop = self.start_raw(
            ["wine", "explorer", f"/desktop={self.desktop},{self.screen[0]}x{self.screen[1]}"],
            "desktop")
        title = f"{self.desktop} - Wine desktop"
        window = self.wait_window(title)
        geometry = self.window_geometry(window)
        if geometry != (0, 0, self.screen[0], self.screen[1]):
            raise HarnessError(f"the virtual desktop is at {geometry}, not the whole screen")
        self.desktop_window = window
        self.desktop_program = desktop

    # -- running programs -------------------------------------------------------------------

    def wine_run(self, argv: list[str], timeout: float = WINE_COMMAND, what: str = "",
                 check: bool = True) -> subprocess.CompletedProcess:
        """Runs a command with the session's environment to its end (bounded)."""
        what = what or " ".join(argv)
        try:
            result = subprocess.run(argv, env=self.env, cwd=self.work, timeout=timeout,
                                    stdin=subprocess.DEVNULL, capture_output=True)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}") from None
        if check and result.returncode != 0:
            raise HarnessError(f"{what} failed with exit code {result.returncode}: "
                               f"{result.stderr.decode(errors='replace')[-500:]} "
                               f"(output: {result.stdout.decode(errors='replace')[-500:]})")
        return result

    def start_raw(self, argv: list[str], label: str, stdin=subprocess.DEVNULL,
                  extra_env: Optional[dict] = None) -> Program:
        self._count += 1
        output_path = os.path.join(self.work, f"{self._count:02d}-{label}.out")
        env = {**self.env, **extra_env} if extra_env else self.env
        with open(output_path, "wb") as output:
            popen = subprocess.Popen(argv, env=env, cwd=self.work, stdin=stdin,
                                     stdout=output, stderr=subprocess.STDOUT)
        program = Program(popen, argv[1] if len(argv) > 1 else argv[0], output_path)
        self._programs.append(program)
        self._reaper.watch(popen.pid)
        return program

    def start(self, exe: str, *args: str, extra_env: Optional[dict] = None) -> Program:
        """Starts a Windows program (host path) inside the virtual desktop, not waiting for it;
        `extra_env` adds to (or overrides) the session's environment for this program only."""
        return self.start_raw(["wine", exe, *args], os.path.basename(exe), extra_env=extra_env)

    def run(self, exe: str, *args: str, timeout: float = WINE_COMMAND) -> int:
        """Runs a Windows program inside the virtual desktop to its end; returns its exit code."""
        return self.start(exe, *args).wait(timeout)

    def start_virtual_mouse(self) -> "VirtualMouse":
        """Serves the prefix's virtual mouse (its firmware: the simulated mouse of the unit
        tests) until the session ends, once it is present."""
        program = self.start_raw(["wine", vmouse_tool(), "serve", vmouse_inf()], "vmouse",
                                 stdin=subprocess.PIPE)
        mouse = VirtualMouse(program)
        poll(lambda: "ready" in program.output().split() or not program.running(), WINDOW,
             "the virtual mouse's firmware to serve")
        if not program.running():
            raise HarnessError(f"qz_vmouse serve ended: {program.output()[-500:]}")
        return mouse

    def start_target(self, exe: Optional[str] = None, title: str = "QZ Target",
                     window_class: Optional[str] = None, pos: tuple[int, int] = (100, 100),
                     size: tuple[int, int] = (400, 300), hscroll: bool = False,
                     hscroll_control: bool = False, log_moves: bool = False,
                     ll_hook: bool = False) -> Target:
        """Starts qz_target.exe and waits until its window is shown and has logged READY."""
        exe = exe or target_exe()
        self._count += 1
        log_path = os.path.join(self.work, f"target-{self._count:02d}.log")
        args = ["--log", windows_path(log_path), "--title", title, "--pos", f"{pos[0]},{pos[1]}",
                "--size", f"{size[0]},{size[1]}"]
        if window_class:
            args += ["--class", window_class]
        if hscroll:
            args.append("--hscroll")
        if hscroll_control:
            args.append("--hscroll-control")
        if log_moves:
            args.append("--log-moves")
        if ll_hook:
            args.append("--ll-hook")
        program = self.start(exe, *args)
        log = TargetLog(log_path)
        poll(lambda: log.find("READY") or not program.running(), WINDOW,
             f"qz_target.exe ({title!r}) to log READY")
        if not log.find("READY"):
            raise HarnessError(f"qz_target.exe exited with code {program.popen.returncode} "
                               f"before READY: {program.output()[-500:]}")
        return Target(program, log, log.find("READY")[0])

    # -- processes --------------------------------------------------------------------------

    def processes(self) -> list[WineProcess]:
        """The live processes of this session's prefix."""
        return prefix_processes(self.prefix)

    def running(self, exe_name: str) -> list[WineProcess]:
        """The live processes of this prefix running `exe_name` (e.g. "qzmouse.exe")."""
        return [p for p in self.processes() if _matches_exe(p, exe_name)]

    def wait_running(self, exe_name: str, count: int = 1,
                     timeout: float = PROCESS_CHANGE) -> list[WineProcess]:
        """Waits until exactly `count` processes run `exe_name`; returns them."""

        def probe() -> Optional[list[WineProcess]]:
            found = self.running(exe_name)
            return found if len(found) == count else None

        return poll(probe, timeout, lambda: f"exactly {count} {exe_name} running (now: "
                    f"{[p.pid for p in self.running(exe_name)]})")

    def wait_gone(self, exe_name: str, timeout: float = PROCESS_CHANGE) -> None:
        poll(lambda: not self.running(exe_name), timeout, f"no {exe_name} running")

    # -- registry ---------------------------------------------------------------------------

    def reg_query(self, key: str) -> Optional[dict[str, tuple[str, object]]]:
        """Values directly under `key` ("HKCU\\SOFTWARE\\QZ Mouse"): name -> (type, value), with
        REG_DWORD values as int. None when the key does not exist."""
        result = self.wine_run(["wine", "reg", "query", key], check=False, what=f"reg query {key}")
        if result.returncode != 0:
            return None
        values: dict[str, tuple[str, object]] = {}
        pattern = re.compile(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$")
        for line in result.stdout.decode(errors="replace").splitlines():
            match = pattern.match(line)
            if not match:
                continue  # the key's own name, subkeys, blank lines
            name, kind, data = match.groups()
            name = "" if name == "(Default)" else name
            values[name] = (kind, int(data, 16) if kind == "REG_DWORD" else data)
        return values

    def reg_add(self, key: str, name: str, kind: str, data) -> None:
        self.wine_run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"],
                      what=f"reg add {key} {name}")

    def reg_delete(self, key: str) -> None:
        self.wine_run(["wine", "reg", "delete", key, "/f"], check=False,
                      what=f"reg delete {key}")

    # -- X: windows, input, screenshots -----------------------------------------------------

    def xdotool(self, *args: str, check: bool = True) -> str:
        result = subprocess.run(["xdotool", *args], env=self.env, timeout=30,
                                capture_output=True, stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"xdotool {' '.join(args)} failed: "
                               f"{result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def find_windows(self, title: str) -> list[int]:
        """X windows whose name is exactly `title` (Wine gives every top-level window one)."""
        pattern = "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title) + "$"
        found = self.xdotool("search", "--name", pattern, check=False)
        return [int(w) for w in found.split()]

    def wait_window(self, title: str, timeout: float = WINDOW) -> int:
        return poll(lambda: self.find_windows(title), timeout, f"a window titled {title!r}",
                    interval=0.2)[0]

    def wait_no_window(self, title: str, timeout: float = WINDOW) -> None:
        poll(lambda: not self.find_windows(title), timeout, f"no window titled {title!r}",
             interval=0.2)

    def window_geometry(self, window: int) -> tuple[int, int, int, int]:
        """x, y, width, height of an X window, in root coordinates. (xwininfo, because xdotool's
        getwindowgeometry counts the offset twice for the children of the desktop window.)"""
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, timeout=30,
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise HarnessError(f"xwininfo -id {window} failed: {result.stderr}")
        values = dict(line.strip().split(":", 1) for line in result.stdout.splitlines()
                      if line.strip().count(":") == 1)
        return tuple(int(values[name]) for name in ("Absolute upper-left X",
                                                    "Absolute upper-left Y", "Width", "Height"))

    def move(self, x: int, y: int) -> None:
        self.xdotool("mousemove", str(x), str(y))

    def click(self, x: int, y: int, button: int = 1, repeat: int = 1) -> None:
        """Moves to (x, y) and clicks. Buttons: 1 left, 2 middle, 3 right, 4/5 wheel up/down,
        6/7 wheel left/right, 8/9 X buttons 1/2. Repeated clicks (a double click) go out through
        XTest in one burst: a loaded machine could stretch xdotool's gap past the double-click
        time."""
        if repeat == 1:
            self.xdotool("mousemove", str(x), str(y), "click", str(button))
        else:
            self.xtest.click(x, y, button, repeat)

    def button_down(self, button: int) -> None:
        self.xdotool("mousedown", str(button))

    def button_up(self, button: int) -> None:
        self.xdotool("mouseup", str(button))

    def key(self, *keys: str) -> None:
        """xdotool key: "a", "ctrl+c", "alt+F4". For a lone modifier use `key_exact`."""
        self.xdotool("key", *keys)

    def type_text(self, text: str) -> None:
        self.xdotool("type", "--delay", "20", text)

    @property
    def xtest(self) -> XTest:
        if self._xtest is None:
            self._xtest = XTest(self.display)
        return self._xtest

    def key_exact(self, keysym_name: str, down: Optional[bool] = None) -> None:
        """Exactly one X key event (or a press and a release when `down` is None)."""
        if down is None:
            self.xtest.key(keysym_name, True)
            self.xtest.key(keysym_name, False)
        else:
            self.xtest.key(keysym_name, down)

    def pixel(self, x: int, y: int) -> str:
        """The colour at screen point (x, y) of a fresh screenshot, as ImageMagick names it
        ("white", "srgb(38,110,150)")."""
        shot = self.screenshot()
        result = subprocess.run(["convert", shot, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                                capture_output=True, text=True, timeout=60, check=True)
        os.remove(shot)
        return result.stdout.strip()

    def wait_pixel(self, x: int, y: int, colours: Iterable[str],
                   timeout: float = WINDOW) -> str:
        """Waits until the screen shows one of `colours` at (x, y): what a window paints reaches
        the X screen a little after the window has handled its messages."""
        wanted = set(colours)
        seen: list[str] = []

        def probe() -> Optional[str]:
            seen.append(self.pixel(x, y))
            return seen[-1] if seen[-1] in wanted else None

        return poll(probe, timeout, lambda: f"{sorted(wanted)} at ({x}, {y}); last seen "
                    f"{seen[-1] if seen else 'nothing'}", interval=0.2)

    def screenshot(self, path: Optional[str] = None) -> str:
        """A PNG of the whole screen; by default in the session's work folder."""
        self._count += 1
        path = path or os.path.join(self.work, f"screen-{self._count:02d}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       env=self.env, timeout=60, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return path


def target_exe() -> str:
    """qz_target.exe: $QZ_TARGET_EXE (ctest sets it), else the newest one under build/."""
    return built_exe("QZ_TARGET_EXE", "tests/e2e/qz_target.exe")


def program_exe() -> str:
    """qzmouse.exe: $QZ_PROGRAM_EXE (ctest sets it), else the newest one under build/."""
    return built_exe("QZ_PROGRAM_EXE", "src/program/qzmouse.exe")


def vmouse_tool() -> str:
    """qz_vmouse.exe, the tool of the tests' virtual mouse (tests/vmouse)."""
    return built_exe("QZ_VMOUSE_TOOL", "tests/vmouse/qz_vmouse.exe")


def vmouse_inf() -> str:
    """vmouse.inf beside the virtual mouse's driver."""
    return windows_path(built_exe("QZ_VMOUSE_INF", "tests/vmouse/vmouse.inf"))


def wine_variables() -> dict[str, str]:
    """The Wine variables of the project's one Wine environment (scripts/wine-prefix.sh)."""
    out = subprocess.run(["bash", WINE_PREFIX_SCRIPT, "env"], capture_output=True, check=True,
                         timeout=30).stdout.decode()
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def built_exe(variable: str, in_build: str) -> str:
    """A built program: $`variable` (ctest sets it), else the newest build/*/`in_build` (a bare
    file name means tests/e2e/NAME), for runs by hand."""
    path = os.environ.get(variable)
    if path:
        if not os.path.isfile(path):
            raise HarnessError(f"{variable}={path}: no such file")
        return path
    # Not a recursive search: build folders hold Wine prefixes, whose drive z: links to /.
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if "/" not in in_build:
        in_build = "tests/e2e/" + in_build
    found = glob.glob(os.path.join(repo, "build", "*", in_build))
    if not found:
        raise HarnessError(f"no build/*/{in_build}: build the Windows build, or set {variable}")
    return max(found, key=os.path.getmtime)


_built_exe = built_exe


def filetime_now() -> int:
    """The host's realtime clock in the target's units (100 ns since 1601). Wine's
    GetSystemTimePreciseAsFileTime reads the same clock, so the two compare directly."""
    return time.time_ns() // 100 + FILETIME_UNIX_EPOCH


def png_size(path: str) -> tuple[int, int]:
    """Width and height from a PNG's header."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise HarnessError(f"{path} is not a PNG")
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


if __name__ == "__main__" and sys.argv[1:] == ["--reaper"]:
    _reaper_main()
