#!/usr/bin/env python3
"""Writes the seed corpora of the harnesses that read their input with FuzzedDataProvider.

Each seed is a readable scenario (a healthy mouse, a mouse that never answers, a click inside one
raw record, ...) encoded the way FuzzedDataProvider decodes it: integers are taken from the end of
the input, most significant byte first, and byte strings from the front. The seeds only give the
fuzzer a good start; any input is valid.

Usage: fuzz/make_seeds.py [CORPUS_DIR]   (default: fuzz/corpus next to this script)
"""
import os
import struct
import sys


class Input:
    """Builds an input in the order the harness consumes it."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order consumed; stored reversed at the end

    def int_in_range(self, lo, hi, value, bits=64):
        assert lo <= value <= hi, (lo, value, hi)
        span = hi - lo
        offset = value - lo
        chunks = []
        shift = 0
        while shift < bits and (span >> shift) > 0:
            chunks.append(0)
            shift += 8
        # The first byte consumed ends up most significant.
        for i in range(len(chunks)):
            chunks[i] = (offset >> (8 * (len(chunks) - 1 - i))) & 0xFF
        self.back += bytes(chunks)
        return self

    def u8(self, value):
        return self.int_in_range(0, 0xFF, value & 0xFF, 8)

    def u16(self, value):
        return self.int_in_range(0, 0xFFFF, value & 0xFFFF, 16)

    def i16(self, value):
        return self.int_in_range(-0x8000, 0x7FFF, value, 16)

    def u32(self, value):
        return self.int_in_range(0, 0xFFFFFFFF, value & 0xFFFFFFFF, 32)

    def i32(self, value):
        return self.int_in_range(-0x80000000, 0x7FFFFFFF, value, 32)

    def boolean(self, value):
        return self.u8(1 if value else 0)

    def raw(self, data):
        self.front += bytes(data)
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


# --- raw_input ---------------------------------------------------------------------------------

PTR = 8  # the harnesses run natively on 64-bit
HEADER = 8 + 2 * PTR
MOUSE_SIZE = HEADER + 24
HID_DATA = HEADER + 8
LEFT_DOWN, LEFT_UP, B4_DOWN, B4_UP, B5_DOWN, B5_UP, HWHEEL = 0x1, 0x2, 0x40, 0x80, 0x100, 0x200, 0x800
INJECTED = 1218
KEY_COMBO, NO_FUNCTION, LEFT_CLICK, DOUBLE_CLICK = 1, -2, 41, 46


class RawSteps(Input):
    def __init__(self, capacity_byte=0xFF):
        super().__init__()
        self.u8(capacity_byte)

    def assign(self, slot, code, modifiers=0, key=0):
        self.int_in_range(0, 5, 0).int_in_range(0, 5, slot)
        self.boolean(False).i32(code)
        return self.u32(modifiers).u32(key)

    def mouse(self, flags, delta=0, extra=0, tail=0):
        self.int_in_range(0, 5, 1)
        self.int_in_range(-MOUSE_SIZE, 16, tail, 32)
        self.u16(flags).i16(delta)
        self.boolean(extra == INJECTED)
        if extra != INJECTED:
            self.u32(extra)
        return self

    def hid(self, report_size, reports):
        body = b"".join(reports)
        self.int_in_range(0, 5, 2)
        self.boolean(True).int_in_range(0, 40, report_size, 32)
        self.boolean(True).int_in_range(0, 8, len(reports), 32)
        self.int_in_range(0, 1100, len(body))
        return self.raw(body)

    def free(self, data):
        self.int_in_range(0, 5, 3).int_in_range(0, 1100, len(data))
        return self.raw(data)

    def device_report(self, kind, value):
        self.int_in_range(0, 5, 4).boolean(kind == 4)
        if kind != 4:
            self.u8(kind)
        return self.u8(value)

    def drain(self):
        return self.int_in_range(0, 5, 5)


def vendor_report(button6):
    return bytes([1, 0x12, 0, 4, 0x20 if button6 else 0, 0, 0, 0])


def raw_input_seeds():
    seeds = {}
    s = RawSteps().assign(3, KEY_COMBO, 0x1, 0x2E)
    s.mouse(B4_DOWN).drain().mouse(B4_UP).drain()
    seeds["ctrl_c_press_release"] = s
    s = RawSteps().assign(0, LEFT_CLICK).assign(4, DOUBLE_CLICK)
    s.mouse(LEFT_DOWN | LEFT_UP).mouse(B5_DOWN | B5_UP).drain()
    seeds["clicks_inside_one_record"] = s
    s = RawSteps().assign(3, KEY_COMBO, 0x3, 0x2F).mouse(B4_DOWN, extra=INJECTED).drain()
    s.mouse(B4_DOWN).assign(3, 0).mouse(B4_UP).drain()
    seeds["injected_and_unassigned_release"] = s
    s = RawSteps().mouse(HWHEEL, delta=-240).mouse(HWHEEL, delta=30000).mouse(HWHEEL, delta=60)
    seeds["tilt_wheel"] = s
    s = RawSteps().assign(5, KEY_COMBO, 0x800000 | 0x4, 0x73)
    s.hid(8, [vendor_report(True)]).drain().hid(8, [vendor_report(False), vendor_report(True)])
    s.hid(5, [vendor_report(False)[:5]]).drain()
    seeds["button6_vendor_reports"] = s
    s = RawSteps(capacity_byte=0).assign(0, LEFT_CLICK).assign(1, KEY_COMBO, 0x1, 0x2E)
    for _ in range(6):
        s.mouse(LEFT_DOWN).mouse(0x4).mouse(LEFT_UP).mouse(0x8)
    s.drain()
    seeds["full_queue"] = s
    s = RawSteps().assign(2, NO_FUNCTION).device_report(4, 0x07).device_report(3, 0xFF)
    s.drain().device_report(4, 0xC0).drain()
    seeds["device_reports"] = s
    short = bytearray(MOUSE_SIZE - 1)
    hid_lie = bytearray(HID_DATA + 4)
    struct.pack_into("<III", hid_lie, 0, 2, 0, 0)
    struct.pack_into("<II", hid_lie, HEADER, 0xFFFFFFFF, 0xFFFFFFFF)
    s = RawSteps().free(short).free(bytes(hid_lie)).free(bytes(1000)).free(b"")
    seeds["malformed_records"] = s
    return seeds


# --- device_replies ----------------------------------------------------------------------------

SLOTS = 20
OPS = {
    "refresh": 0, "clear": 1, "scan_and_reset": 2, "broadcast": 3, "device_info": 4,
    "command_0_3": 5, "command_1_2": 6, "command_1_2_kept": 7, "read_memory": 8,
    "write_memory_1": 9, "write_memory_2": 10, "write_block": 11, "write_32": 12,
    "read_power": 13, "write_power": 14, "commit": 15, "report_mode": 16, "button_mask": 17,
    "disable_reporting": 18, "step_power": 19, "window": 20, "arm_reader": 21, "read": 22,
    "take_event": 23, "stop_readers": 24, "rearm": 25, "reader_host": 26, "refuse": 27,
    "assign": 28, "reader_state": 29,
}


class DeviceSteps(Input):
    def __init__(self, script=b"", window=True):
        super().__init__()
        self.int_in_range(0, 4095, len(script))
        self.raw(script)
        self.boolean(not window)
        self.devices = []

    def mice(self, *mice):
        self.int_in_range(0, 3, len(mice))
        for m in mice:
            self.mouse(**m)
        return self

    def mouse(self, interface_length=None, identity=None, name=b"QZM601", power=10,
              processing=0, input_length=32, never_ready=False, busy_polls=None,
              reply_never_ready=False, reply_busy_too=False, lose=None, garbage=None,
              vanish=None):
        self.u8(0x0F if interface_length is not None else 0)
        if interface_length is not None:
            self.int_in_range(0, 40, interface_length)
        self.boolean(identity is not None)
        if identity is not None:
            self.u8(identity[0]).u8(identity[1])
        self.u8(0x21).u16(0x0132).u8(0x07)
        self.int_in_range(0, 8, len(name))
        self.raw(name)
        self.u8(power).int_in_range(0, 1000, processing).int_in_range(-2, 64, input_length)
        faults = (never_ready and 0x01) | (busy_polls is not None and 0x02) | \
                 (reply_never_ready and 0x04) | (reply_busy_too and 0x08) | \
                 (lose is not None and 0x10) | (garbage is not None and 0x20) | \
                 (vanish is not None and 0x40)
        self.u8(faults)
        if busy_polls is not None:
            self.int_in_range(0, 40, busy_polls)
        if lose is not None:
            self.int_in_range(-1, 3, lose[0]).int_in_range(0, 6, lose[1])
        if garbage is not None:
            self.u32(garbage)
        if vanish is not None:
            self.int_in_range(0, 200, vanish)
        return self

    def op(self, name):
        return self.int_in_range(0, 29, OPS[name])

    def slot(self, slot):
        if 0 <= slot <= 3:
            return self.int_in_range(0, 7, slot)
        if slot == -1:
            return self.int_in_range(0, 7, 4)
        if slot == SLOTS:
            return self.int_in_range(0, 7, 5)
        if slot == SLOTS - 1:
            return self.int_in_range(0, 7, 6)
        return self.int_in_range(0, 7, 7).int_in_range(-2, SLOTS + 1, slot)

    def on(self, name, slot):
        return self.op(name).slot(slot)

    def everything(self):
        """Every command once on slot 0, a read of an event report and a re-arm with a reader."""
        self.op("refresh")
        self.on("device_info", 0)
        self.on("command_0_3", 0)
        self.on("command_1_2", 0)
        self.on("command_1_2_kept", 0)
        self.on("read_memory", 0).i32(0x1234)
        self.on("write_memory_1", 0).i32(0x10).u8(0xAB)
        self.on("write_memory_2", 0).i32(0x20).u8(1).u8(2)
        self.on("write_block", 0).i32(0x40).int_in_range(-2, 260, 20).raw(range(20))
        self.on("write_32", 0).i32(0x80)
        for b in range(32):
            self.u8(b)
        self.on("read_power", 0)
        self.on("write_power", 0).i32(12)
        self.on("commit", 0)
        self.on("report_mode", 0).u8(1).int_in_range(0, 200, 2)
        self.on("button_mask", 0).u8(0x18)
        self.op("step_power").boolean(True)
        self.op("step_power").boolean(False)
        self.on("arm_reader", 0).int_in_range(0, 2, 0).slot(0).int_in_range(-2, 40, 32)
        self.on("read", 0)
        self.on("take_event", 0)
        self.on("take_event", 0)
        self.op("assign").int_in_range(0, 5, 3).i32(1)
        self.op("reader_host").boolean(True)
        self.op("rearm")
        self.on("take_event", 0)
        self.on("disable_reporting", 0)
        self.op("scan_and_reset")
        self.op("broadcast")
        for b in [0, 7, 1, 0, 0, 0, 0, 0, 0]:
            self.u8(b)
        self.op("stop_readers")
        self.op("clear")
        return self


def device_seeds():
    seeds = {}
    seeds["healthy_mouse"] = DeviceSteps().mice({}).everything()
    seeds["slow_mouse"] = DeviceSteps().mice({"processing": 700}).everything()
    seeds["never_ready"] = DeviceSteps().mice({"never_ready": True}).everything()
    seeds["reply_never_ready"] = DeviceSteps().mice({"reply_never_ready": True}).everything()
    seeds["reply_busy_too"] = DeviceSteps().mice({"reply_busy_too": True}).everything()
    seeds["lost_requests"] = DeviceSteps().mice({"lose": (2, 1)}).everything()
    seeds["garbage"] = DeviceSteps().mice({"garbage": 7}).everything()
    seeds["vanishes"] = DeviceSteps().mice({"vanish": 30}).everything()
    seeds["wrong_identity"] = DeviceSteps().mice({"identity": (12, 17)}).everything()
    seeds["two_mice_and_a_keyboard"] = DeviceSteps().mice(
        {}, {"interface_length": 8}, {"name": b"", "input_length": 64}).everything()
    seeds["no_window"] = DeviceSteps(window=False).mice({}).everything()
    # Reads of an event report, a short report, a failed and an interrupted read: the script
    # decides every HID call, so the passes (0) in front of each read cover the calls before it.
    s = DeviceSteps(script=bytes([0x01, 5, 0x12, 0, 3, 0xFF, 0xE0]))
    s.mice({}).on("arm_reader", 1).int_in_range(0, 2, 1).int_in_range(-2, 40, 8)
    for _ in range(4):
        s.on("read", 1).on("take_event", 1)
    s.op("refuse").boolean(True).on("arm_reader", 1).int_in_range(0, 2, 1).int_in_range(-2, 40, 8)
    s.on("read", 1).op("refuse").boolean(False)
    s.on("arm_reader", 2).int_in_range(0, 2, 2).int_in_range(-2, 40, 32).on("read", 2)
    s.on("arm_reader", SLOTS).int_in_range(0, 2, 1).int_in_range(-2, 40, 33)
    s.on("read", -1).on("take_event", SLOTS)
    seeds["reader_reports"] = s
    s = DeviceSteps().mice({})
    s.op("reader_state").slot(4).int_in_range(0, 3, 1)
    s.op("reader_state").slot(5).int_in_range(0, 3, 2)
    s.op("reader_host").boolean(True).op("rearm")
    seeds["rearm_with_a_reader_that_never_answers"] = s
    return seeds


# --- settings_store ----------------------------------------------------------------------------

NAMES = [p + f for p in ["LB", "RB", "MB", "B4", "B5", "B6"] for f in ["", "_mod", "_skey"]]
REG_SZ, REG_BINARY, REG_DWORD, REG_DWORD_BE, REG_QWORD = 1, 3, 4, 5, 11


def settings_seed(values, faults=0, saved_exists=True, failing=()):
    s = Input().u8(faults)
    for name in NAMES:
        value = values.get(name)
        s.boolean(value is not None)
        if value is not None:
            s.u32(value[0]).int_in_range(0, 64, len(value[1])).raw(value[1])
    for _ in range(2):  # what both sets held before the load
        for i in range(16):
            s.i32(100 + i).u32(i).u32(0xFFFF - i)
    s.boolean(saved_exists)
    for name in NAMES:
        s.u8(0xFF if name in failing else 0)
    return s


def settings_seeds():
    dword = lambda v: (REG_DWORD, struct.pack("<I", v & 0xFFFFFFFF))
    return {
        "fresh_user": settings_seed({}),
        "right_button_left_click": settings_seed({"RB": dword(41)}),
        "all_dwords": settings_seed({n: dword(i * 0x01010101) for i, n in enumerate(NAMES)}),
        "text_and_bytes": settings_seed({
            "LB": (REG_SZ, "1\0".encode("utf-16-le")), "LB_mod": (REG_BINARY, b"\x01\x02\x03"),
            "RB": (REG_QWORD, struct.pack("<Q", 46)), "MB": (REG_DWORD_BE, b"\0\0\0\x2e"),
            "B4": (REG_BINARY, b""), "B5": (REG_SZ, "long text\0".encode("utf-16-le"))}),
        "negative_code": settings_seed({"B6": dword(-2), "B6_mod": dword(0x800001)}),
        "missing_key": settings_seed({"LB": dword(1)}, faults=1),
        "denied_key": settings_seed({"LB": dword(1)}, faults=2),
        "failing_writes": settings_seed({"B4": dword(20), "B4_skey": dword(0x2E)},
                                        failing=("B4", "RB_mod")),
        "save_without_key": settings_seed({"MB": dword(43)}, saved_exists=False),
    }


# --- language ----------------------------------------------------------------------------------

SENTINEL = "@_NOSTR_"
STEMS = {"func_str": 0, "tray_str": 1, "bt_str": 2}


def language_seed(entries, marker=None, path="C:\\Program Files\\QZ Mouse\\qzmouse.exe"):
    s = Input()
    s.int_in_range(-1, 74, -1 if marker is None else marker[0], 32)
    if marker is not None:
        s.boolean(marker[1])
    s.int_in_range(0, 48, len(entries), 32)
    for section, key, text in entries:
        s.int_in_range(0, 7, 1 if section == "LANG" else 0, 32)
        stem = key.rstrip("-0123456789")
        s.int_in_range(0, 3, STEMS[stem])
        s.int_in_range(-1, 99, int(key[len(stem):]), 32)
        if text == SENTINEL:
            s.int_in_range(0, 4, 0, 32)
        elif isinstance(text, tuple):  # (head, run length, run character)
            s.int_in_range(0, 4, 2, 32)
            head, run, char = text
            s.int_in_range(0, 16, len(head))
            for c in head:
                s.u16(ord(c))
            s.int_in_range(0, 1200, run).u16(ord(char))
        else:
            s.int_in_range(0, 4, 4, 32).int_in_range(0, 64, len(text))
            for c in text:
                s.u16(ord(c))
    s.int_in_range(0, 600, len(path))
    for c in path:  # code units with 0xC in the low nibble become backslashes
        s.u16(0x5C if c == "\\" else ord("k") if ord(c) & 0xF == 0xC else ord(c))
    return s


def language_seeds():
    return {
        "no_file": language_seed([]),
        "first_function": language_seed([("LANG", "func_str0", "Gauche")]),
        "every_table": language_seed([
            ("LANG", "func_str74", "Last"), ("LANG", "tray_str1", "Quitter"),
            ("LANG", "bt_str2", "D'accord"), ("LANG", "bt_str4", ""),
            ("LANG", "func_str75", "beyond"), ("LANG", "bt_str5", "beyond"),
            ("other", "func_str1", "wrong section")]),
        "sentinel_kept": language_seed([("LANG", "func_str3", SENTINEL),
                                        ("LANG", "tray_str0", SENTINEL)]),
        "long_texts": language_seed([("LANG", "func_str2", ("head", 1100, "x")),
                                     ("LANG", "bt_str0", ("", 999, "y")),
                                     ("LANG", "bt_str1", ("", 995, "z"))]),
        "early_end_marker": language_seed([("LANG", "func_str10", "after the marker"),
                                           ("LANG", "func_str9", "before it")],
                                          marker=(10, True)),
        "not_quite_a_marker": language_seed([("LANG", "func_str10", "read")],
                                            marker=(10, False)),
        "long_path": language_seed([], path="C:\\" + "d" * 520 + "\\qzmouse.exe"),
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    for harness, seeds in [("raw_input", raw_input_seeds()), ("device_replies", device_seeds()),
                           ("settings_store", settings_seeds()), ("language", language_seeds())]:
        folder = os.path.join(root, harness)
        os.makedirs(folder, exist_ok=True)
        for name, seed in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(seed.bytes())


if __name__ == "__main__":
    main()
