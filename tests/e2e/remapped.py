"""Helpers for end-to-end tests that drive remapped buttons: store assignments, start the program
hidden, prove its engine live, and read back what the target received."""

from __future__ import annotations

import harness
import qz
from harness import poll

# xdotool buttons: X buttons 1 and 2 are Button 4th and Button 5th; 6 and 7 the tilt wheel.
BUTTON_MIDDLE, X_BUTTON_4TH, X_BUTTON_5TH, TILT_LEFT, TILT_RIGHT = 2, 8, 9, 6, 7

# Action codes and key combinations as the settings store keeps them.
KEY_COMBO, LEFT_BUTTON = 1, 41
CTRL_C = (1, 0x2E)  # left Ctrl + scan code of C
SHIFT = (2, 0)  # left Shift, no key

# Windows values the target logs.
VK_SHIFT, VK_CONTROL, VK_C, VK_F5 = 0x10, 0x11, 0x43, 0x74
SB_ENDSCROLL = 8
INJECTED_MARKER = 1218

KEYS = {"KEYDOWN", "KEYUP", "SYSKEYDOWN", "SYSKEYUP"}
X_BUTTONS = {"XBUTTONDOWN", "XBUTTONUP", "XBUTTONDBLCLK"}
MOUSE_BUTTONS = {"LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK", "RBUTTONDOWN", "RBUTTONUP",
                 "RBUTTONDBLCLK", "MBUTTONDOWN", "MBUTTONUP", "MBUTTONDBLCLK"} | X_BUTTONS

# Posted to the engine host's message-only window, this message makes the program drop its
# mouse hook without telling itself, as the system does with a hook it finds too slow.
HOST_WINDOW_CLASS = "QZ Mouse engine host"
DROP_HOOK_MESSAGE = ("QZ Mouse end-to-end test: drop the mouse hook behind the program's back "
                     "6c1f0e2b")
# The program listens for that message only when started with this in its environment.
DROP_HOOK_ENV = {"QZ_MOUSE_E2E_DROP_HOOK": "1"}


def launch(s: harness.WineSession, exe: str, assignments: dict,
           extra_env: dict | None = None) -> harness.Program:
    """Stores `assignments` ({"B4": code or (code, mod, skey)}), starts the program with "/hide"
    (`extra_env` added to its environment) and waits for the end of its start sequence (the
    caption is set after the hook and the workers; "/hide" then hides the window)."""
    s.reg_delete(qz.SETTINGS_KEY)
    for slot, value in assignments.items():
        code, mod, skey = value if isinstance(value, tuple) else (value, 0, 0)
        s.reg_add(qz.SETTINGS_KEY, slot, "REG_DWORD", code & 0xFFFFFFFF)
        if mod or skey:
            s.reg_add(qz.SETTINGS_KEY, f"{slot}_mod", "REG_DWORD", mod)
            s.reg_add(qz.SETTINGS_KEY, f"{slot}_skey", "REG_DWORD", skey)
    program = s.start(exe, "/hide", extra_env=extra_env)
    s.wait_running(qz.EXE)
    poll(lambda: (lambda w: w is not None and w["visible"] == "0")(qz.window(s)),
         harness.WINDOW, "the property window, titled and hidden")
    return program


def title_of(target: harness.Target) -> str:
    args = target.program.popen.args
    return args[args.index("--title") + 1]


def focus(s: harness.WineSession, target: harness.Target) -> None:
    """A left click (never remapped by these tests) brings `target` to the front."""
    s.click(*target.client_point(10, 10))
    title = title_of(target)
    poll(lambda: any(r.get("text") == title for r in qz.probe(s, "foreground")),
         harness.WINDOW, f"{title!r} in the foreground")


def tilt_step(s: harness.WineSession, target: harness.Target, point=(30, 30)) -> None:
    """A tilt to the right over `target`, and the end of the scrolling it causes there. The
    raw-input monitor handles records in order: everything raw input saw before has been handled
    (and whatever it posted to the program's own threads has been posted)."""
    since = target.log.mark()
    s.click(*target.client_point(*point), button=TILT_RIGHT)
    target.log.wait_for("HSCROLL", since, code=SB_ENDSCROLL, timeout=harness.WINDOW)


def delivered(s: harness.WineSession, target: harness.Target, since: int) -> list:
    """Sends a plain key press and waits for it: everything the engine caused before it has been
    delivered. Returns the records from `since` up to, not including, that key."""
    mark = target.log.mark()
    s.key_exact("F5")
    target.log.wait_for("KEYUP", mark, vk=VK_F5)
    records = target.log.records()[since:]
    first_f5 = next(i for i, r in enumerate(records)
                    if r.index >= mark and r.event == "KEYDOWN" and r["vk"] == VK_F5)
    return records[:first_f5]


def drop_hook(s: harness.WineSession) -> None:
    """Makes the running program lose its mouse hook behind its own back."""
    result = qz.probe(s, "post", HOST_WINDOW_CLASS, DROP_HOOK_MESSAGE)
    if not any(r["kind"] == "post" and r.get("posted") == "1" for r in result):
        raise harness.HarnessError(f"the drop-hook message was not posted: {result}")


def resident_kib(pid: int) -> int:
    """The resident set of a process, from /proc."""
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise harness.HarnessError(f"no VmRSS for process {pid}")


def alternation(records: list, vk: int) -> list[str]:
    """The KEYDOWN/KEYUP events of one virtual key, in order."""
    return [r.event for r in records if r.event in ("KEYDOWN", "KEYUP") and r["vk"] == vk]

