#include "settings/catalogue.h"

namespace qz {

// clang-format off
const std::array<CatalogueEntry, kCatalogueEntries> kCatalogue = {{
    {L"No function", -2, {0, 0x0}},  // 0
    {L"Left Button", 41, {0, 0x0}},  // 1
    {L"Right Button", 42, {0, 0x0}},  // 2
    {L"Wheel Button", 43, {0, 0x0}},  // 3
    {L"Backward", 45, {0, 0x0}},  // 4
    {L"Forward", 44, {0, 0x0}},  // 5
    {L"double click", 46, {0, 0x0}},  // 6
    {L"PageDown", 1, {0, 0xE051}},  // 7
    {L"PageUp", 1, {0, 0xE049}},  // 8
    {L"Home", 1, {0, 0xE047}},  // 9
    {L"End", 1, {0, 0xE04F}},  // 10
    {L"Esc", 1, {0, 0x1}},  // 11
    {L"Enter", 1, {0, 0x1C}},  // 12
    {L"Tab", 1, {0, 0xF}},  // 13
    {L"Shift", 1, {2, 0x0}},  // 14
    {L"Ctrl", 1, {1, 0x0}},  // 15
    {L"Alt", 1, {4, 0x0}},  // 16
    {L"Delete", 1, {0, 0xE053}},  // 17
    {L"BackSpace", 1, {0, 0xE}},  // 18
    {L"F1", 1, {0, 0x3B}},  // 19
    {L"F2", 1, {0, 0x3C}},  // 20
    {L"F3", 1, {0, 0x3D}},  // 21
    {L"F4", 1, {0, 0x3E}},  // 22
    {L"F5", 1, {0, 0x3F}},  // 23
    {L"F6", 1, {0, 0x40}},  // 24
    {L"F7", 1, {0, 0x41}},  // 25
    {L"F8", 1, {0, 0x42}},  // 26
    {L"F9", 1, {0, 0x43}},  // 27
    {L"F10", 1, {0, 0x44}},  // 28
    {L"F11", 1, {0, 0x57}},  // 29
    {L"F12", 1, {0, 0x58}},  // 30
    {L"Start menu", 1, {0, 0xE05B}},  // 31
    {L"Volumne +", 1, {kVirtualKeyFlag, 0xAF}},  // 32
    {L"Volumne -", 1, {kVirtualKeyFlag, 0xAE}},  // 33
    {L"Mute", 1, {kVirtualKeyFlag, 0xAD}},  // 34
    {L"Play/Pause", 1, {kVirtualKeyFlag, 0xB3}},  // 35
    {L"Stop", 1, {kVirtualKeyFlag, 0xB2}},  // 36
    {L"Prev track", 1, {kVirtualKeyFlag, 0xB1}},  // 37
    {L"Next track", 1, {kVirtualKeyFlag, 0xB0}},  // 38
    {L"My computer", 20, {128, 0x12}},  // 39
    {L"Control Panel", 22, {22, 0x0}},  // 40
    {L"Caculator", 23, {23, 0x0}},  // 41
    {L"Paint", 26, {26, 0x0}},  // 42
    {L"Media player", 24, {24, 0x0}},  // 43
    {L"Notepad", 25, {25, 0x0}},  // 44
    {L"WWW browser", 1, {kVirtualKeyFlag, 0xAC}},  // 45
    {L"Email reader", 1, {kVirtualKeyFlag, 0xB4}},  // 46
    {L"Screen capture", 1, {0, 0xE037}},  // 47
    {L"Current window capture(snapshot)", 1, {4, 0xE037}},  // 48
    {L"Show Desktop", 1, {128, 0x20}},  // 49
    {L"Minimum window", 30, {26, 0x0}},  // 50
    {L"Maximum window", 31, {27, 0x0}},  // 51
    {L"Close current window", 32, {28, 0x0}},  // 52
    {L"Next window", 33, {33, 0x0}},  // 53
    {L"Prev window", 34, {34, 0x0}},  // 54
    {L"Flip 3D (Aero)", 1, {9, 0xF}},  // 55
    {L"Ctrl-A", 1, {1, 0x1E}},  // 56
    {L"Ctrl-X", 1, {1, 0x2D}},  // 57
    {L"Ctrl-C", 1, {1, 0x2E}},  // 58
    {L"Ctrl-V", 1, {1, 0x2F}},  // 59
    {L"Ctrl-Z", 1, {1, 0x2C}},  // 60
    {L"Ctrl-F", 1, {1, 0x21}},  // 61
    {L"Ctrl-G", 1, {1, 0x22}},  // 62
    {L"Ctrl-H", 1, {1, 0x23}},  // 63
    {L"Ctrl-I", 1, {1, 0x17}},  // 64
    {L"Ctrl-N", 1, {1, 0x31}},  // 65
    {L"Ctrl-O", 1, {1, 0x18}},  // 66
    {L"Ctrl-P", 1, {1, 0x19}},  // 67
    {L"Ctrl-R", 1, {1, 0x13}},  // 68
    {L"Ctrl-S", 1, {1, 0x1F}},  // 69
    {L"Ctrl-W", 1, {1, 0x11}},  // 70
    {L"Ctrl-Y", 1, {1, 0x15}},  // 71
    {L"Ctrl-+", 1, {1, 0x4E}},  // 72
    {L"Ctrl--", 1, {1, 0x4A}},  // 73
    {L"Quick Office", 38, {38, 0x0}},  // 74
    {kEndMarkerName, action::kEndMarker, {0xFFFFFFFFu, 0}},  // 75: end marker
}};
// clang-format on

}  // namespace qz
