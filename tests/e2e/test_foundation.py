"""The program starts once per logon, lives in the tray, keeps its settings and ends cleanly:
start-up, the instance protocol, the switches, the tray icon and menu, the language file."""

from __future__ import annotations

import subprocess
import time
import unittest

import harness
import qz
from harness import poll

OK, CANCEL, RESTORE = (qz.IDS[n] for n in ("IDC_OK", "IDC_CANCEL", "IDC_RESTORE"))
LEFT, RIGHT = qz.IDS["IDC_COMBO_LB"], qz.IDS["IDC_COMBO_RB"]


class Foundation(qz.ProgramTestCase):

    def start(self, *args: str, exe: str | None = None):
        program = self.s.start(exe or self.exe, *args)
        self.s.wait_running(qz.EXE)
        return program

    def test_first_start_creates_the_key_and_shows_the_window(self):
        self.s.reg_delete(qz.SETTINGS_KEY)
        self.start()
        w = qz.wait_window_shown(self.s)
        self.assertEqual(w["text"], qz.TITLE)
        self.assertIsNotNone(self.s.reg_query(qz.SETTINGS_KEY))
        # Timer 107 brings the window to the front with the OK button focused.
        poll(lambda: (lambda w: w and w["foreground"] == "1" and w["focus"] == str(OK))(
            qz.window(self.s)), harness.WINDOW, "the window in front with OK focused")
        qz.wait_tray_icon(self.s)

    def test_second_start_brings_the_running_window_to_the_front(self):
        self.start()
        c = qz.controls(qz.wait_window_shown(self.s) and self.s)
        self.s.click(*qz.center(c[CANCEL]["rect"]))  # Cancel hides the window
        qz.wait_window_hidden(self.s)
        second = self.s.start(self.exe)
        self.assertEqual(second.wait(), 0)
        qz.wait_window_shown(self.s)
        self.assertEqual(len(self.s.wait_running(qz.EXE, 1)), 1)
        # Served for the life of the program, also after ten requests.
        for _ in range(11):
            self.assertEqual(self.s.run(self.exe), 0)
        c = qz.controls(self.s)
        self.s.click(*qz.center(c[CANCEL]["rect"]))
        qz.wait_window_hidden(self.s)
        self.assertEqual(self.s.run(self.exe), 0)
        qz.wait_window_shown(self.s)
        self.assertEqual(len(self.s.running(qz.EXE)), 1)

    def test_close_ends_the_running_instance_and_leaves_nothing(self):
        first = self.start()
        qz.wait_window_shown(self.s)
        qz.wait_tray_icon(self.s)
        self.assertEqual(self.s.run(self.exe, "/close"), 0)
        self.assertEqual(first.wait(), 0)
        self.s.wait_gone(qz.EXE)
        qz.wait_tray_icon(self.s, present=False)
        # With none running, "/close" shows nothing and ends at once.
        self.assertEqual(self.s.run(self.exe, "/CLOSE"), 0)
        self.assertEqual(self.s.running(qz.EXE), [])
        self.assertIsNone(qz.window(self.s))
        # A later start is a first start again.
        self.start()
        qz.wait_window_shown(self.s)

    def test_reset_clears_stored_values(self):
        self.s.reg_add(qz.SETTINGS_KEY, "RB", "REG_DWORD", 41)
        self.s.reg_add(qz.SETTINGS_KEY, "B4_skey", "REG_DWORD", 7)
        self.start("/reset")
        qz.wait_window_shown(self.s)
        values = self.s.reg_query(qz.SETTINGS_KEY)
        self.assertEqual(values, {}, "the key is there again, empty")
        c = qz.controls(self.s)
        self.assertEqual(c[RIGHT]["seltext"], "Right Button")

    def test_stored_setting_is_shown(self):
        self.s.reg_add(qz.SETTINGS_KEY, "RB", "REG_DWORD", 41)
        self.start()
        qz.wait_window_shown(self.s)
        c = qz.controls(self.s)
        self.assertEqual(c[RIGHT]["seltext"], "Left Button")
        self.assertEqual(c[LEFT]["enabled"], "1", "two holders of Left Button: Left is free")
        self.assertEqual(c[RESTORE]["enabled"], "1", "Restore to default")
        self.s.reg_delete(qz.SETTINGS_KEY)

    def test_hide_shows_no_window_until_the_tray_opens_it(self):
        self.start("/hide")
        icon = qz.wait_tray_icon(self.s)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            self.assertFalse(qz.shown(qz.window(self.s)), "no window with /hide")
        self.s.click(*icon, repeat=2)  # a double click opens the window
        w = qz.wait_window_shown(self.s)
        left, top, right, bottom = (int(v) for v in w["rect"].split(","))
        self.assertEqual(right - left, 721)
        self.assertEqual(left, (qz.SCREEN_W - 721) // 2, "centred on the screen")
        self.assertIsNone(self.menu(), "a double click opens no menu")

    def menu(self):
        """The open popup menu's record (its items are the program's own: a Win32 test checks
        their texts and the bold default)."""
        found = [r for r in qz.probe(self.s, "popupmenu") if r["kind"] == "menu"]
        return found[0] if found else None

    def click_menu_item(self, menu, first: bool):
        """Clicks the first or the last of the menu's two items."""
        left, top, right, bottom = (int(v) for v in menu["rect"].split(","))
        item_height = (bottom - top) // 2
        y = top + item_height // 2 if first else bottom - item_height // 2
        self.s.move((left + right) // 2, y)
        self.s.click((left + right) // 2, y)

    def test_tray_menu_property_shows_the_window(self):
        self.start("/hide")
        icon = qz.wait_tray_icon(self.s)
        self.s.click(*icon)  # a single left click opens the menu after half a second
        menu = poll(self.menu, harness.WINDOW, "the tray menu")
        self.click_menu_item(menu, first=True)  # "Property"
        qz.wait_window_shown(self.s)

    def test_exit_request_ends_the_program_while_its_menu_is_open(self):
        program = self.start()
        qz.wait_window_shown(self.s)
        self.s.click(*qz.wait_tray_icon(self.s), button=3)
        poll(self.menu, harness.WINDOW, "the tray menu")
        self.assertEqual(self.s.run(self.exe, "/close"), 0)
        self.assertEqual(program.wait(), 0)
        self.assertIsNone(self.menu())

    def test_tray_menu_exit_ends_the_program(self):
        program = self.start()
        qz.wait_window_shown(self.s)
        icon = qz.wait_tray_icon(self.s)
        self.s.click(*icon, button=3)
        menu = poll(self.menu, harness.WINDOW, "the tray menu")
        self.click_menu_item(menu, first=False)  # "Exit"
        self.s.key("Return")
        self.assertEqual(program.wait(), 0)
        self.s.wait_gone(qz.EXE)
        qz.wait_tray_icon(self.s, present=False)

    def test_language_file_renames_the_ok_button_and_an_entry(self):
        exe = qz.install_program(self.s, "localized", language_ini=(
            "[LANG]\nbt_str2=Valider\nfunc_str1=Clic gauche\nfunc_str2=@_NOSTR_\n"))
        self.start(exe=exe)
        qz.wait_window_shown(self.s)
        c = qz.controls(self.s)
        self.assertEqual(c[OK]["text"], "Valider")
        self.assertEqual(c[LEFT]["seltext"], "Clic gauche")
        self.assertEqual(c[RIGHT]["seltext"], "Right Button")
        self.assertEqual(c[CANCEL]["text"], "Cancel")
        qz.close_running(self.s, exe)

    def test_twenty_simultaneous_starts_leave_one_instance(self):
        programs = [subprocess.Popen(["wine", self.exe], env=self.s.env, cwd=self.s.work,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL) for _ in range(20)]
        for p in programs:
            self.s._reaper.watch(p.pid)
        finished = poll(lambda: [p for p in programs if p.poll() is not None]
                        if sum(p.poll() is not None for p in programs) >= 19 else None,
                        harness.PROCESS_CHANGE * 2, "nineteen of twenty starts to end")
        self.assertGreaterEqual(len(finished), 19)
        self.assertEqual(len(self.s.wait_running(qz.EXE, 1)), 1)
        qz.wait_window_shown(self.s)


if __name__ == "__main__":
    unittest.main(verbosity=2)
