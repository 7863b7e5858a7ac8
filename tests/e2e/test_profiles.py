#!/usr/bin/env python3
"""Program profiles end to end: the buttons do what the profile of the program in front says,
switched by the system's foreground event, with real X input through Wine's input stack; and
every setting carried out and back in with "/export" and "/import", also while a copy runs."""

from __future__ import annotations

import os
import shutil
import sys
import unittest
from typing import Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import qz  # noqa: E402
import remapped  # noqa: E402
from harness import poll  # noqa: E402
from remapped import KEYS, MOUSE_BUTTONS, X_BUTTON_4TH, X_BUTTON_5TH, X_BUTTONS  # noqa: E402

VK_CONTROL, VK_C, VK_V, VK_NEXT = 0x11, 0x43, 0x56, 0x22
APPS_KEY = qz.SETTINGS_KEY + "\\Applications"
IN_FORCE_WINDOW_CLASS = "QZ Mouse profile in force"
WHEEL_DOWN = 5

# All applications: X button 1 gives PageDown, X button 2 keeps its own function. The editor:
# X button 1 gives Ctrl-C, X button 2 Ctrl-V.
SETTINGS = """QZ Mouse settings
version = 1

[All applications]
LB = 0, 0x0, 0x0
RB = 0, 0x0, 0x0
MB = 0, 0x0, 0x0
B4 = 1, 0x0, 0xE051 ; PageDown
B5 = 0, 0x0, 0x0
B6 = 0, 0x0, 0x0

[Program Editor.EXE]
B4 = 1, 0x1, 0x2E ; Ctrl-C
B5 = 1, 0x1, 0x2F ; Ctrl-V

[End]
"""

PROFILES: dict[int, str] = {}
session: harness.WineSession
program_exe: str
editor: harness.Target
viewer: harness.Target


def write_utf16(path: str, text: str) -> None:
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def read_utf16(path: str) -> str:
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"\xff\xfe", "a UTF-16 LE byte-order mark"
    return data[2:].decode("utf-16-le")


def setUpModule():
    global session, program_exe, editor, viewer
    session = harness.WineSession().open()
    program_exe = qz.install_program(session)
    # Two copies of the target under other program names.
    copies = {}
    for name in ("editor.exe", "viewer.exe"):
        copies[name] = os.path.join(session.work, name)
        shutil.copyfile(harness.target_exe(), copies[name])
    editor = session.start_target(copies["editor.exe"], title="QZ Profile Editor", pos=(40, 40),
                                  size=(420, 300))
    viewer = session.start_target(copies["viewer.exe"], title="QZ Profile Viewer", pos=(520, 40),
                                  size=(420, 300))
    PROFILES[id(editor)] = "Editor.EXE"  # as the settings name it
    PROFILES[id(viewer)] = ""  # all applications


def tearDownModule():
    session.close()


def transfer(verb: str, path: str) -> tuple[int, str]:
    program = session.start(program_exe, verb, harness.windows_path(path))
    code = program.wait()
    return code, program.output()


def start_program() -> None:
    """Starts the program hidden and waits for the end of its start sequence (the caption is set
    after the hook and the workers; "/hide" then hides the window), so that nothing of it takes
    the foreground from a window the test brings forward."""
    session.start(program_exe, "/hide")
    session.wait_running(qz.EXE)
    poll(lambda: (lambda w: w is not None and w["visible"] == "0")(qz.window(session)),
         harness.WINDOW, "the property window, titled and hidden")


def in_front(target: harness.Target) -> bool:
    title = remapped.title_of(target)
    return any(r.get("text") == title for r in qz.probe(session, "foreground"))


def profile_in_force() -> Optional[str]:
    """The program whose profile the running program has in force ("" for all applications)."""
    for r in qz.probe(session, "msgtext", IN_FORCE_WINDOW_CLASS):
        if r.get("found") == "1":
            return r.get("text", "")
    return None


def bring_forward(target: harness.Target, by_click: bool) -> None:
    """By a left click into the window (never remapped here), or as a keyboard switch would:
    the window comes to the front and the pointer stays where it is. Then waits until the
    program has the window's profile in force.

    Wine 8 reports no change of the foreground between processes with any event (Windows does,
    EVENT_SYSTEM_FOREGROUND); the program then learns of it at the next mouse event it sees.
    Here the test gives it one: a wheel step, where the pointer is."""
    if by_click:
        session.click(*target.client_point(10, 10))
    else:
        result = qz.probe(session, "activate", remapped.title_of(target))
        if not any(r.get("done") == "1" for r in result):
            raise harness.HarnessError(f"activate {remapped.title_of(target)}: {result}")
    poll(lambda: in_front(target), harness.WINDOW, f"{remapped.title_of(target)!r} in front")
    expected = PROFILES[id(target)]
    if profile_in_force() != expected:
        session.xdotool("click", str(WHEEL_DOWN))
        poll(lambda: profile_in_force() == expected, harness.WINDOW,
             f"the profile {expected!r} in force (now {profile_in_force()!r})")


def other(target: harness.Target) -> harness.Target:
    return viewer if target is editor else editor


class ProfilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        qz.close_running(session, program_exe)
        session.reg_delete(qz.SETTINGS_KEY)
        path = os.path.join(session.work, "profiles.txt")
        write_utf16(path, SETTINGS)
        code, output = transfer("/import", path)
        assert code == 0, f"/import: {code} {output}"
        start_program()
        bring_forward(viewer, by_click=True)
        remapped.tilt_step(session, viewer)  # the engine is live

    @classmethod
    def tearDownClass(cls):
        qz.close_running(session, program_exe)

    def x_click(self, button: int, over: harness.Target) -> None:
        """A click of `button` with the pointer over `over`, which need not be in front."""
        session.move(*over.client_point(200, 150))
        session.button_down(button)
        session.button_up(button)

    def test_the_window_in_front_decides(self):
        # With the pointer over the other window: the profile follows the window in front, not
        # the one under the pointer.
        for by_click in (True, False):
            for front, vk in ((editor, VK_C), (viewer, VK_NEXT), (editor, VK_C)):
                with self.subTest(front=remapped.title_of(front), by_click=by_click):
                    bring_forward(front, by_click)
                    since = front.log.mark()
                    self.x_click(X_BUTTON_4TH, over=other(front) if not by_click else front)
                    front.log.wait_for("KEYUP", since, vk=vk)
                    got = [r for r in remapped.delivered(session, front, since)
                           if r.event in KEYS]
                    expected = ([("KEYDOWN", VK_CONTROL), ("KEYDOWN", VK_C), ("KEYUP", VK_CONTROL),
                                 ("KEYUP", VK_C)] if vk == VK_C
                                else [("KEYDOWN", VK_NEXT), ("KEYUP", VK_NEXT)])
                    self.assertEqual([(r.event, r["vk"]) for r in got], expected)

    def test_a_hundred_switches_leave_no_key_down(self):
        marks = {id(editor): editor.log.mark(), id(viewer): viewer.log.mark()}
        expected = {id(editor): 0, id(viewer): 0}
        for i in range(100):
            front = editor if i % 2 == 0 else viewer
            bring_forward(front, by_click=(i % 4) < 2)
            since = front.log.mark()
            session.click(*front.client_point(200, 150), button=X_BUTTON_4TH)
            front.log.wait_for("KEYUP", since, vk=VK_C if front is editor else VK_NEXT)
            expected[id(front)] += 1
        for target, vk, foreign in ((editor, VK_C, VK_NEXT), (viewer, VK_NEXT, VK_C)):
            with self.subTest(target=remapped.title_of(target)):
                bring_forward(target, by_click=True)
                records = remapped.delivered(session, target, marks[id(target)])
                keys = [r for r in records if r.event in KEYS]
                clicks = expected[id(target)]
                self.assertEqual(remapped.alternation(keys, vk), ["KEYDOWN", "KEYUP"] * clicks)
                self.assertEqual(remapped.alternation(keys, foreign), [])
                if target is editor:
                    self.assertEqual(remapped.alternation(keys, VK_CONTROL),
                                     ["KEYDOWN", "KEYUP"] * clicks)
                self.assertEqual([r for r in records if r.event in X_BUTTONS], [],
                                 "every X button 1 press was swallowed")

    def test_a_button_held_across_a_switch_ends_what_it_started(self):
        # Pressed in the editor (Ctrl-C goes down), released with the viewer in front: the
        # release ends the Ctrl-C, not a PageDown; the keys come up where the focus is now.
        bring_forward(editor, by_click=True)
        marks = {id(editor): editor.log.mark(), id(viewer): viewer.log.mark()}
        session.move(*editor.client_point(200, 150))
        session.button_down(X_BUTTON_4TH)
        editor.log.wait_for("KEYDOWN", marks[id(editor)], vk=VK_C)
        bring_forward(viewer, by_click=False)
        session.button_up(X_BUTTON_4TH)
        # The key of C comes up last of the four: everything the engine sent has arrived.
        viewer.log.wait_for("KEYUP", marks[id(viewer)], vk=VK_C)
        keys = [r for target in (editor, viewer) for r in target.log.records()[marks[id(target)]:]
                if r.event in KEYS]
        self.assertEqual([(r.event, r["vk"]) for r in keys],
                         [("KEYDOWN", VK_CONTROL), ("KEYDOWN", VK_C), ("KEYUP", VK_CONTROL),
                          ("KEYUP", VK_C)])

    def test_a_button_one_profile_remaps_passes_elsewhere(self):
        # X button 2: Ctrl-V in the editor, its own function (the press reaches the window) in
        # the viewer.
        bring_forward(editor, by_click=True)
        since = editor.log.mark()
        self.x_click(X_BUTTON_5TH, over=editor)
        editor.log.wait_for("KEYUP", since, vk=VK_V)
        got = [r for r in remapped.delivered(session, editor, since)
               if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([(r.event, r["vk"]) for r in got],
                         [("KEYDOWN", VK_CONTROL), ("KEYDOWN", VK_V), ("KEYUP", VK_CONTROL),
                          ("KEYUP", VK_V)])

        bring_forward(viewer, by_click=True)
        since = viewer.log.mark()
        self.x_click(X_BUTTON_5TH, over=viewer)
        viewer.log.wait_events(X_BUTTONS, 2, since)
        got = [r for r in remapped.delivered(session, viewer, since)
               if r.event in KEYS | MOUSE_BUTTONS]
        self.assertEqual([(r.event, r["button"]) for r in got],
                         [("XBUTTONDOWN", 2), ("XBUTTONUP", 2)])


class TransferTest(unittest.TestCase):
    def setUp(self):
        qz.close_running(session, program_exe)
        session.reg_delete(qz.SETTINGS_KEY)

    def tearDown(self):
        qz.close_running(session, program_exe)

    def test_import_then_export_while_a_copy_runs(self):
        start_program()
        path = os.path.join(session.work, "in.txt")
        write_utf16(path, SETTINGS)
        code, output = transfer("/import", path)
        self.assertEqual(code, 0, output)
        self.assertEqual(session.reg_query(qz.SETTINGS_KEY)["B4"], ("REG_DWORD", 1))
        self.assertEqual(session.reg_query(qz.SETTINGS_KEY)["B4_skey"], ("REG_DWORD", 0xE051))
        apps = session.reg_query(APPS_KEY + "\\Editor.EXE")
        self.assertEqual({k: v[1] for k, v in apps.items()},
                         {"B4": 1, "B4_mod": 1, "B4_skey": 0x2E, "B5": 1, "B5_mod": 1,
                          "B5_skey": 0x2F})
        # The running copy took them at once: the editor's X button 1 gives Ctrl-C.
        bring_forward(editor, by_click=True)
        remapped.tilt_step(session, editor)
        since = editor.log.mark()
        session.click(*editor.client_point(200, 150), button=X_BUTTON_4TH)
        editor.log.wait_for("KEYUP", since, vk=VK_C)

        out = os.path.join(session.work, "out.txt")
        code, output = transfer("/export", out)
        self.assertEqual(code, 0, output)
        text = read_utf16(out)
        self.assertIn("[Program Editor.EXE]\r\nB4 = 1, 0x1, 0x2E", text)
        self.assertTrue(text.rstrip().endswith("[End]"))
        # Exported and imported again, nothing changes.
        before = session.reg_query(APPS_KEY + "\\Editor.EXE")
        self.assertEqual(transfer("/import", out)[0], 0)
        self.assertEqual(session.reg_query(APPS_KEY + "\\Editor.EXE"), before)

    def test_a_damaged_file_changes_nothing_and_says_why(self):
        path = os.path.join(session.work, "good.txt")
        write_utf16(path, SETTINGS)
        self.assertEqual(transfer("/import", path)[0], 0)
        before = (session.reg_query(qz.SETTINGS_KEY), session.reg_query(APPS_KEY + "\\Editor.EXE"))
        cut = SETTINGS[:SETTINGS.index("B5 = 1")]
        damaged = {
            "cut.txt": (cut, "incomplete"),
            "twice.txt": (SETTINGS.replace("B5 = 1, 0x1", "B4 = 1, 0x1"), "given twice"),
        }
        for name, (text, why) in damaged.items():
            with self.subTest(name=name):
                bad = os.path.join(session.work, name)
                write_utf16(bad, text)
                code, output = transfer("/import", bad)
                self.assertEqual(code, 1)
                self.assertIn(why, output)
                self.assertIn("unchanged", output)
        with open(os.path.join(session.work, "ascii.txt"), "w", encoding="ascii") as f:
            f.write(SETTINGS)
        code, output = transfer("/import", os.path.join(session.work, "ascii.txt"))
        self.assertEqual(code, 1)
        self.assertIn("byte-order mark", output)
        after = (session.reg_query(qz.SETTINGS_KEY), session.reg_query(APPS_KEY + "\\Editor.EXE"))
        self.assertEqual(after, before)

    def test_reset_removes_the_profiles(self):
        path = os.path.join(session.work, "in.txt")
        write_utf16(path, SETTINGS)
        self.assertEqual(transfer("/import", path)[0], 0)
        self.assertIsNotNone(session.reg_query(APPS_KEY + "\\Editor.EXE"))
        self.assertEqual(session.run(program_exe, "/reset", "/close"), 0)
        self.assertIsNone(session.reg_query(APPS_KEY + "\\Editor.EXE"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
