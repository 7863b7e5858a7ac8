"""Programs' profiles edited through the property window as a user does it: the profile row above
the lists, the "Add program" dialog (a program picked from the windows open now, or its file name
typed), a button set for the program, OK, the values in the registry, the profile in force at
once and again after a restart, Remove with its confirmation, and Cancel discarding every edit
of every profile.

Screenshots go to $QZ_E2E_SHOTS when it names a folder (else into the session's scratch folder)."""

from __future__ import annotations

import os
import shutil
import unittest

import harness
import qz
import test_property_window as window_tests
from harness import poll

APPLICATION, REMOVE = qz.IDS["IDC_APPLICATION"], qz.IDS["IDC_REMOVE_PROGRAM"]
OK, CANCEL, APPLY = window_tests.OK, window_tests.CANCEL, window_tests.APPLY
RIGHT, BUTTON5, BUTTON4 = window_tests.RIGHT, window_tests.BUTTON5, window_tests.BUTTON4
APPS_KEY = qz.SETTINGS_KEY + "\\Applications"
ADD_TITLE = "Add program"
AS_FOR_ALL, ALL_APPS, ADD_ENTRY = "As for all applications", "All applications", "Add program\u2026"
IN_FORCE_WINDOW_CLASS = "QZ Mouse profile in force"
WHEEL_DOWN = 5
NOTES_TITLE = "QZ Profile Notes"


class ProfileWindow(window_tests.PropertyWindow):
    """Uses the property window's helpers (open_window, choose, click_control, stored)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A copy of the test window under a program name of its own, open the whole time.
        notes = os.path.join(cls.s.work, "Notes.exe")
        shutil.copyfile(harness.target_exe(), notes)
        cls.notes = cls.s.start_target(notes, title=NOTES_TITLE, pos=(760, 500), size=(300, 200))

    # -- helpers ------------------------------------------------------------------------------

    def program_values(self, name: str):
        values = self.s.reg_query(APPS_KEY + "\\" + name)
        return None if values is None else {n: v for n, (_, v) in values.items()}

    def open_add_dialog(self) -> dict[str, str]:
        """Chooses "Add program…" (the profile list goes back to the profile shown before) and
        waits for the dialog."""
        self.click_control(APPLICATION)
        entry = poll(lambda: next((r for r in self.drop_list()
                                   if r["kind"] == "item" and r["text"] == ADD_ENTRY), None),
                     harness.WINDOW, "the Add program entry")
        self.s.click(*qz.center(entry["rect"]))
        return self.add_dialog()

    def add_dialog(self) -> dict[str, str]:
        return poll(lambda: next((r for r in qz.probe(self.s, "windows")
                                  if r["exe"] == qz.EXE and r["text"] == ADD_TITLE and
                                  r["visible"] == "1"), None),
                    harness.WINDOW, "the Add program dialog")

    def wait_add_dialog_closed(self) -> None:
        poll(lambda: not [r for r in qz.probe(self.s, "windows")
                          if r["exe"] == qz.EXE and r["text"] == ADD_TITLE and r["visible"] == "1"],
             harness.WINDOW, "the Add program dialog to close")

    def wait_confirmation(self) -> None:
        """Waits for Remove's question: a message box titled like the window."""
        poll(lambda: [r for r in qz.probe(self.s, "windows") if r["exe"] == qz.EXE and
                      r["class"] == "#32770" and r["text"] == qz.TITLE and r["visible"] == "1"
                      and r["rect"] != qz.window(self.s)["rect"]],
             harness.WINDOW, "the confirmation")

    def profile_in_force(self):
        for r in qz.probe(self.s, "msgtext", IN_FORCE_WINDOW_CLASS):
            if r.get("found") == "1":
                return r.get("text", "")
        return None

    # -- tests --------------------------------------------------------------------------------

    def test_add_set_ok_restart_and_remove(self):
        c = self.open_window(B4=1, B4_mod=0, B4_skey=window_tests.PAGE_DOWN_KEY)
        self.assertEqual((c[APPLICATION]["seltext"], c[APPLICATION]["count"]), (ALL_APPS, "2"))
        self.assertEqual(c[REMOVE]["enabled"], "0")
        qz.Screen(self.s, "profile-window-fresh.png")

        # "Add program…" opens the dialog; the open windows' list has the test window, which the
        # first letter of its file name picks, and Enter adds it.
        self.open_add_dialog()
        qz.Screen(self.s, "profile-add-program.png")
        self.s.key("n")
        self.s.key("Return")
        self.wait_add_dialog_closed()
        c = self.wait_controls(lambda c: c[APPLICATION]["seltext"] == "Notes.exe",
                               "Notes.exe chosen")
        self.assertEqual(c[REMOVE]["enabled"], "1")
        self.assertEqual(c[APPLY]["enabled"], "1")
        for list_id in window_tests.ROW_LISTS[1:]:
            self.assertEqual(c[list_id]["seltext"], AS_FOR_ALL, list_id)
        self.choose(BUTTON4, "Ctrl-C")
        qz.Screen(self.s, "profile-window-program.png")
        self.click_control(OK)
        qz.wait_window_hidden(self.s)
        self.assertEqual(self.program_values("Notes.exe"), {"B4": 1, "B4_mod": 1, "B4_skey": 0x2E})
        self.assertEqual(self.stored()["B4_skey"], window_tests.PAGE_DOWN_KEY)

        # In force at once: the test window in front has its profile.
        self.assertTrue(any(r.get("done") == "1"
                            for r in qz.probe(self.s, "activate", NOTES_TITLE)))
        self.s.xdotool("click", str(WHEEL_DOWN))
        poll(lambda: self.profile_in_force() == "Notes.exe", harness.WINDOW,
             "the new profile in force")

        # A restart loads it.
        qz.close_running(self.s, self.exe)
        self.s.start(self.exe)
        qz.wait_window_shown(self.s)
        c = self.wait_controls(lambda c: c[APPLICATION]["count"] == "3", "the program listed")
        self.choose(APPLICATION, "Notes.exe")
        c = qz.controls(self.s)
        self.assertEqual((c[BUTTON4]["seltext"], c[RIGHT]["seltext"]), ("Ctrl-C", AS_FOR_ALL))

        # Remove asks first; Yes (the default button) removes it, and OK deletes the key.
        self.click_control(REMOVE)
        self.wait_confirmation()
        qz.Screen(self.s, "profile-remove-confirmation.png")
        self.s.key("Return")
        c = self.wait_controls(lambda c: c[APPLICATION]["seltext"] == ALL_APPS and
                               c[APPLICATION]["count"] == "2", "the profile removed")
        self.assertEqual(c[REMOVE]["enabled"], "0")
        self.click_control(OK)
        qz.wait_window_hidden(self.s)
        self.assertIsNone(self.program_values("Notes.exe"))
        self.assertEqual(self.stored()["B4_skey"], window_tests.PAGE_DOWN_KEY)

    def test_cancel_discards_every_edit_of_every_profile(self):
        self.open_window(B5=1, B5_mod=1, B5_skey=0x2F)
        qz.close_running(self.s, self.exe)
        self.s.reg_add(APPS_KEY + "\\editor.exe", "B4", "REG_DWORD", 1)
        self.s.reg_add(APPS_KEY + "\\editor.exe", "B4_mod", "REG_DWORD", 1)
        self.s.reg_add(APPS_KEY + "\\editor.exe", "B4_skey", "REG_DWORD", 0x2E)
        self.s.start(self.exe)
        qz.wait_window_shown(self.s)
        self.wait_controls(lambda c: c[APPLICATION]["count"] == "3", "the stored program listed")
        before = (self.stored(), self.program_values("editor.exe"))

        # Edits of all applications, of the stored program, a removal and a typed-in program.
        self.choose(RIGHT, "double click")
        self.choose(APPLICATION, "editor.exe")
        self.choose(BUTTON4, AS_FOR_ALL)
        self.choose(BUTTON5, "Ctrl-A")
        self.click_control(REMOVE)
        self.wait_confirmation()
        self.s.key("Return")
        self.wait_controls(lambda c: c[APPLICATION]["count"] == "2", "editor.exe removed")
        self.open_add_dialog()
        self.s.key("Tab")  # from the open windows' list to the file name
        self.s.type_text("C:\\Tools\\Calc.EXE")
        self.s.key("Return")
        self.wait_add_dialog_closed()
        self.wait_controls(lambda c: c[APPLICATION]["seltext"] == "Calc.EXE", "Calc.EXE chosen")
        self.choose(BUTTON5, "Ctrl-S")

        self.click_control(CANCEL)
        qz.wait_window_hidden(self.s)
        self.assertEqual((self.stored(), self.program_values("editor.exe")), before)
        self.assertIsNone(self.program_values("Calc.EXE"))
        self.s.click(*qz.wait_tray_icon(self.s), repeat=2)
        c = qz.wait_window_shown(self.s) and qz.controls(self.s)
        self.assertEqual((c[APPLICATION]["seltext"], c[APPLICATION]["count"]), (ALL_APPS, "3"))
        self.assertEqual((c[RIGHT]["seltext"], c[APPLY]["enabled"]), ("Right Button", "0"))
        self.choose(APPLICATION, "editor.exe")
        c = qz.controls(self.s)
        self.assertEqual((c[BUTTON4]["seltext"], c[BUTTON5]["seltext"]), ("Ctrl-C", AS_FOR_ALL))

    def test_exit_ends_the_open_dialog_and_confirmation(self):
        # "/close" while the Add program dialog, then while Remove's question, is open.
        for step in ("dialog", "confirmation"):
            with self.subTest(step=step):
                self.open_window()
                self.open_add_dialog()
                if step == "confirmation":
                    self.s.key("Tab")
                    self.s.type_text("word.exe")
                    self.s.key("Return")
                    self.wait_add_dialog_closed()
                    self.wait_controls(lambda c: c[REMOVE]["enabled"] == "1", "word.exe chosen")
                    self.click_control(REMOVE)
                    self.wait_confirmation()
                qz.close_running(self.s, self.exe)
                self.assertIsNone(self.program_values("word.exe"), "nothing was applied")


def load_tests(loader, tests, pattern):  # noqa: ARG001
    """Only this file's tests, not the property window's it borrows its helpers from."""
    own = [name for name in ProfileWindow.__dict__ if name.startswith("test_")]
    return unittest.TestSuite(ProfileWindow(name) for name in own)


if __name__ == "__main__":
    unittest.main(verbosity=2)
