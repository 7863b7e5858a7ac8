#!/usr/bin/env python3
"""The harness proven on the target window: real X input, sent by xdotool to the Wine virtual
desktop, reaches qz_target.exe as the Windows messages a user's hand would produce, and the
harness's own services (windows, processes, registry, screenshots, teardown) do what they say."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (HarnessError, WineSession, filetime_now, png_size,  # noqa: E402
                     prefix_processes, target_exe)

# Windows message values the log carries.
SB_LINERIGHT, SB_ENDSCROLL = 1, 8
SIZE_RESTORED, SIZE_MAXIMIZED = 0, 2
WA_INACTIVE, WA_CLICKACTIVE = 0, 2
SC_MAXIMIZE, SC_RESTORE = 0xF030, 0xF120

# The targets are laid out apart on the 1024x768 desktop, so that none covers another's points.
session: WineSession


def setUpModule():
    global session
    session = WineSession().open()
    print(f"\nsession ready: {', '.join(f'{k} {v:.1f} s' for k, v in session.timings.items())}",
          file=sys.stderr)


def tearDownModule():
    prefix, root, display = session.prefix, session.root, session.display
    begin = time.monotonic()
    session.close()  # raises when something outlived the teardown
    print(f"teardown {time.monotonic() - begin:.1f} s", file=sys.stderr)
    leftovers = prefix_processes(prefix)
    if leftovers or os.path.exists(root):
        raise HarnessError(f"teardown left {leftovers} / {root}")
    probe = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
    if probe.returncode == 0:
        raise HarnessError(f"Xvfb {display} still answers after teardown")


class MouseAndKeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.target = session.start_target(title="QZ Target", pos=(100, 100), size=(400, 300))

    def click_and_read(self, point, button, events, count):
        since = self.target.log.mark()
        session.click(*self.target.client_point(*point), button=button)
        return self.target.log.wait_events(events, count, since)

    def test_buttons_arrive_with_client_coordinates_and_no_extra_info(self):
        # xdotool button -> (down message, up message, X button number or None)
        table = [
            (1, "LBUTTONDOWN", "LBUTTONUP", None),
            (3, "RBUTTONDOWN", "RBUTTONUP", None),
            (2, "MBUTTONDOWN", "MBUTTONUP", None),
            (8, "XBUTTONDOWN", "XBUTTONUP", 1),
            (9, "XBUTTONDOWN", "XBUTTONUP", 2),
        ]
        for i, (button, down, up, xbutton) in enumerate(table):
            with self.subTest(button=button):
                point = (20 + 30 * i, 40 + 10 * i)  # apart, so no click pairs into a double click
                before = filetime_now()
                got = self.click_and_read(point, button, {down, up}, 2)
                after = filetime_now()
                self.assertEqual([r.event for r in got], [down, up])
                for record in got:
                    self.assertEqual((record["x"], record["y"]), point)
                    self.assertEqual(record["extra"], 0)  # hardware input carries none
                    if xbutton is not None:
                        self.assertEqual(record["button"], xbutton)
                # The target's stamp and the host's clock are one clock.
                self.assertLessEqual(before, got[0].time)
                self.assertLessEqual(got[0].time, got[1].time)
                self.assertLessEqual(got[1].time, after)

    def test_wheels_give_signed_deltas(self):
        # Wine 8 hands WM_MOUSEHWHEEL over with client coordinates (Windows: screen), so only
        # the vertical wheel's point is pinned down.
        table = [(4, "MOUSEWHEEL", 120, True), (5, "MOUSEWHEEL", -120, True),
                 (6, "MOUSEHWHEEL", -120, False), (7, "MOUSEHWHEEL", 120, False)]
        point = (200, 150)
        for button, event, delta, screen_point in table:
            with self.subTest(button=button):
                (record,) = self.click_and_read(point, button, {"MOUSEWHEEL", "MOUSEHWHEEL"}, 1)
                self.assertEqual((record.event, record["delta"]), (event, delta))
                if screen_point:
                    self.assertEqual((record["x"], record["y"]), self.target.client_point(*point))

    def test_double_click(self):
        since = self.target.log.mark()
        session.click(*self.target.client_point(300, 250), repeat=2)
        got = self.target.log.wait_events({"LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK"}, 4, since)
        self.assertEqual([r.event for r in got],
                         ["LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK", "LBUTTONUP"])

    def test_keys_carry_virtual_key_scan_code_and_extended_bit(self):
        # keysym -> (down message, up message, vk, scan code, extended)
        table = [
            ("a", "KEYDOWN", "KEYUP", 0x41, 0x1E, 0),
            ("Right", "KEYDOWN", "KEYUP", 0x27, 0x4D, 1),
            ("Control_L", "KEYDOWN", "KEYUP", 0x11, 0x1D, 0),
            ("Control_R", "KEYDOWN", "KEYUP", 0x11, 0x1D, 1),
            ("Alt_L", "SYSKEYDOWN", "SYSKEYUP", 0x12, 0x38, 0),
            ("F5", "KEYDOWN", "KEYUP", 0x74, 0x3F, 0),
        ]
        self.click_and_read((380, 20), 1, {"LBUTTONUP"}, 1)  # the target has the keyboard
        key_events = {"KEYDOWN", "KEYUP", "SYSKEYDOWN", "SYSKEYUP"}
        for keysym, down, up, vk, scan, ext in table:
            with self.subTest(key=keysym):
                since = self.target.log.mark()
                session.key_exact(keysym)
                got = self.target.log.wait_events(key_events, 2, since)
                self.assertEqual([r.event for r in got], [down, up])
                for record in got:
                    self.assertEqual((record["vk"], record["scan"], record["ext"]), (vk, scan, ext))

    def test_xdotool_key_chord(self):
        self.click_and_read((380, 40), 1, {"LBUTTONUP"}, 1)
        since = self.target.log.mark()
        session.key("shift+b")
        got = self.target.log.wait_events({"KEYDOWN", "KEYUP"}, 4, since)
        self.assertEqual([(r.event, r["vk"]) for r in got],
                         [("KEYDOWN", 0x10), ("KEYDOWN", 0x42), ("KEYUP", 0x10), ("KEYUP", 0x42)])

    def test_click_on_an_inactive_window_activates_it(self):
        since = self.target.log.mark()
        other = session.start_target(title="QZ Other", pos=(600, 600), size=(200, 80))
        self.target.log.wait_for("ACTIVATE", since, state=WA_INACTIVE)
        since = self.target.log.mark()
        session.click(*self.target.client_point(10, 280))
        got = self.target.log.wait_events({"ACTIVATE", "LBUTTONDOWN"}, 2, since)
        self.assertEqual([(r.event, r.fields.get("state")) for r in got],
                         [("ACTIVATE", str(WA_CLICKACTIVE)), ("LBUTTONDOWN", None)])
        other.log.wait_for("ACTIVATE", state=WA_INACTIVE)


class ScrollBarAndSizeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.target = session.start_target(title="QZ Scroll", window_class="MozillaWindowClass",
                                          pos=(540, 100), size=(400, 250), hscroll=True)

    def test_window_class_and_scroll_bar_geometry(self):
        self.assertEqual(self.target.ready["class"], "MozillaWindowClass")
        left, top, right, bottom = self.target.hbar
        client = self.target.client
        self.assertEqual((left, top, right), (client[0], client[3], client[2]))
        self.assertGreater(bottom, top)

    def test_scroll_bar_arrow_scrolls_right(self):
        since = self.target.log.mark()
        session.click(*self.target.hbar_right_arrow())
        got = self.target.log.wait_events({"HSCROLL"}, 2, since)
        self.assertEqual([(r["code"], r["lparam"]) for r in got],
                         [(SB_LINERIGHT, 0), (SB_ENDSCROLL, 0)])

    def test_scroll_bar_control_names_itself_in_lparam(self):
        target = session.start_target(title="QZ Scroll Control", pos=(100, 480), size=(300, 100),
                                      hscroll_control=True)
        since = target.log.mark()
        session.click(*target.hbar_right_arrow())
        got = target.log.wait_events({"HSCROLL"}, 2, since)
        self.assertNotEqual(target.hbar_control, 0)
        self.assertEqual([(r["code"], r["lparam"]) for r in got],
                         [(SB_LINERIGHT, target.hbar_control), (SB_ENDSCROLL, target.hbar_control)])

    def test_caption_double_click_maximizes_and_restores(self):
        window, client = self.target.window, self.target.client
        since = self.target.log.mark()
        session.click((window[0] + window[2]) // 2, (window[1] + client[1]) // 2, repeat=2)
        maximized = self.target.log.wait_for("SIZE", since, type=SIZE_MAXIMIZED)
        self.target.log.wait_for("SYSCOMMAND", since, code=SC_MAXIMIZE)
        max_client = maximized.rect("client")
        self.assertGreater(max_client[2] - max_client[0], client[2] - client[0])

        since = self.target.log.mark()
        session.click(512, max_client[1] // 2, repeat=2)
        restored = self.target.log.wait_for("SIZE", since, type=SIZE_RESTORED)
        self.target.log.wait_for("SYSCOMMAND", since, code=SC_RESTORE)
        self.assertEqual(restored.rect("client"), client)


class HarnessServicesTest(unittest.TestCase):
    def test_program_lifetime_window_and_process_list(self):
        target = session.start_target(title="QZ Closing [1]", pos=(100, 460), size=(300, 120))
        window = session.wait_window("QZ Closing [1]")
        self.assertEqual(session.window_geometry(window)[:2], target.window[:2])
        self.assertIn(target.program.pid, [p.pid for p in session.running("qz_target.exe")])

        session.click(*target.client_point(150, 60))
        target.log.wait_for("LBUTTONUP")
        session.key("alt+F4")
        target.log.wait_for("EXIT")
        self.assertEqual(target.program.wait(), 0)
        self.assertNotIn(target.program.pid, [p.pid for p in session.running("qz_target.exe")])
        session.wait_no_window("QZ Closing [1]")

    def test_exit_code_of_a_run(self):
        # A bad command line makes the target end at once with its own code.
        self.assertEqual(session.run(target_exe(), "--bogus"), 2)

    def test_registry(self):
        fonts = session.reg_query(r"HKCU\Software\Wine\Fonts\Replacements")
        for family in ("Arial", "Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"):
            self.assertEqual(fonts.get(family), ("REG_SZ", "Liberation Sans"), family)
        key = r"HKCU\SOFTWARE\QZ Harness Check"
        self.assertIsNone(session.reg_query(key))
        session.reg_add(key, "B4", "REG_DWORD", 0xFFFFFFFE)
        self.assertEqual(session.reg_query(key), {"B4": ("REG_DWORD", 0xFFFFFFFE)})
        session.reg_delete(key)
        self.assertIsNone(session.reg_query(key))

    def test_screenshot(self):
        target = session.start_target(title="QZ Shot", pos=(700, 400), size=(200, 150))
        path = session.screenshot()
        self.assertEqual(png_size(path), (1024, 768))
        white = ("white", "srgb(255,255,255)")
        session.wait_pixel(*target.center(), white)  # the client area's window colour
        self.assertNotIn(session.pixel(1000, 300), white)  # the bare desktop beside it


if __name__ == "__main__":
    unittest.main(verbosity=2)
