"""Screenshots of what the user sees, for comparing two builds pixel by pixel: the property window
fresh and with a list focused, the Quick Office strip and the magnifier, each cropped to its
window. Not a test: run it by hand on two builds and compare the folders with
`compare -metric AE`.

    python3 tests/e2e/screenshots.py OUT_FOLDER   (QZ_PROGRAM_EXE names the program to use)"""

from __future__ import annotations

import os
import subprocess
import sys
import time

import harness
import qz
from harness import poll

OK, RIGHT = qz.IDS["IDC_OK"], qz.IDS["IDC_COMBO_RB"]
SETTINGS = {"B4": 38, "B4_mod": 38, "B5": 37}  # Button 4th "Quick Office", Button 5th magnifier
QUICK_OFFICE_BUTTON, MAGNIFIER_BUTTON = 8, 9


def rect(text: str) -> tuple[int, int, int, int]:
    left, top, right, bottom = (int(v) for v in text.split(","))
    return left, top, right, bottom


def crop(s: harness.WineSession, area: tuple[int, int, int, int], path: str) -> bytes:
    shot = s.screenshot()
    left, top, right, bottom = area
    subprocess.run(["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                    "+repage", path], check=True, timeout=60)
    os.remove(shot)
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True, timeout=60).stdout


def steady_shot(s: harness.WineSession, area: tuple[int, int, int, int], path: str) -> None:
    """Crops screenshots of `area` until two in a row are the same; keeps the last."""
    last: list[bytes] = [b""]

    def probe() -> bool:
        pixels = crop(s, area, path)
        same = pixels == last[0]
        last[0] = pixels
        return same

    poll(probe, harness.WINDOW, f"{os.path.basename(path)} to stop changing", interval=0.3)


def window_of(s: harness.WineSession, pick) -> dict[str, str]:
    found = [r for r in qz.probe(s, "windows") if r["exe"] == qz.EXE and pick(r)]
    if len(found) != 1:
        raise harness.HarnessError(f"{len(found)} matching windows")
    return found[0]


def main(out: str) -> None:
    os.makedirs(out, exist_ok=True)
    with harness.WineSession() as s:
        exe = qz.install_program(s)
        s.reg_delete(qz.SETTINGS_KEY)
        for name, value in SETTINGS.items():
            s.reg_add(qz.SETTINGS_KEY, name, "REG_DWORD", value)
        started = time.monotonic()
        s.start(exe)
        s.wait_running(qz.EXE)
        poll(lambda: (lambda w: qz.shown(w) and w["foreground"] == "1" and w["focus"] == str(OK))(
            qz.window(s)), harness.WINDOW, "the window in front with OK focused")
        time.sleep(max(0.0, 2.5 - (time.monotonic() - started)))  # timer 104 has run
        main_window = rect(window_of(s, lambda r: r["text"] == qz.TITLE)["rect"])
        steady_shot(s, main_window, os.path.join(out, "property-fresh.png"))

        # Tab from OK until the Right list has the focus (the enabled buttons come first).
        for _ in range(8):
            focus = qz.window(s)["focus"]
            if focus == str(RIGHT):
                break
            s.key("Tab")
            poll(lambda: qz.window(s)["focus"] != focus, harness.WINDOW, "the focus to move")
        else:
            raise harness.HarnessError("the Right list never took the focus")
        steady_shot(s, main_window, os.path.join(out, "property-focused.png"))

        def shoot_tool(button: int, at: tuple[int, int], pick, name: str) -> None:
            """Opens a tool window with `button` at `at`, shoots it, and closes it again."""
            def visible():
                return window_of(s, lambda r: r["class"] == "#32770" and pick(r))["visible"]

            s.move(*at)
            s.click(*at, button=button)
            poll(lambda: visible() == "1", harness.WINDOW, f"{name} shown")
            shown = window_of(s, lambda r: r["class"] == "#32770" and pick(r))
            steady_shot(s, rect(shown["rect"]), os.path.join(out, name + ".png"))
            s.click(*at, button=button)
            poll(lambda: visible() == "0", harness.WINDOW, f"{name} hidden")

        shoot_tool(QUICK_OFFICE_BUTTON, (500, 400), lambda r: r["text"] == "", "quick-office")
        shoot_tool(MAGNIFIER_BUTTON, (130, 200), lambda r: r["text"].startswith("Magnifier"),
                   "magnifier")
        qz.close_running(s, exe)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
