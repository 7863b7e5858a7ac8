// The system's numbers that the engine speaks: window messages, flags of raw mouse input and of
// synthetic input records, show commands. Defined here with the system's values so that the
// portable engine never needs the system headers; the Win32 layer checks them against the real
// definitions at compile time.
#pragma once

#include <cstdint>

namespace qz {

// Extra information of every synthetic mouse event the program injects; the hook and the
// raw-input side let events that carry it pass untouched.
inline constexpr std::uint32_t kInjectedMarker = 1218;

namespace win {

// Low-level hook codes.
inline constexpr int kHcAction = 0;

// Window messages.
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmHScroll = 0x0114;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr std::uint32_t kWmMButtonDown = 0x0207;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmXButtonDown = 0x020B;
inline constexpr std::uint32_t kWmXButtonUp = 0x020C;
inline constexpr std::uint32_t kWmXButtonDblClk = 0x020D;
inline constexpr std::uint32_t kWmMouseHWheel = 0x020E;

// Key state bits in the low word of mouse message parameters.
inline constexpr std::uint32_t kMkShift = 0x0004;
inline constexpr std::uint32_t kMkControl = 0x0008;
inline constexpr std::uint32_t kMkMButton = 0x0010;

// Mouse data of X button messages: the button in the high word.
inline constexpr std::uint32_t kXButton1 = 0x0001;
inline constexpr std::uint32_t kXButton2 = 0x0002;

inline constexpr int kWheelDelta = 120;

// WM_HSCROLL requests and the scroll bar style bit.
inline constexpr std::uint32_t kSbLineLeft = 0;
inline constexpr std::uint32_t kSbLineRight = 1;
inline constexpr std::uint32_t kSbEndScroll = 8;
inline constexpr std::uint32_t kSbsVert = 0x0001;

// Raw input: record types and mouse button flags.
inline constexpr std::uint32_t kRimTypeMouse = 0;
inline constexpr std::uint32_t kRimTypeKeyboard = 1;
inline constexpr std::uint32_t kRimTypeHid = 2;
inline constexpr std::uint16_t kRiMouseLeftDown = 0x0001;
inline constexpr std::uint16_t kRiMouseLeftUp = 0x0002;
inline constexpr std::uint16_t kRiMouseRightDown = 0x0004;
inline constexpr std::uint16_t kRiMouseRightUp = 0x0008;
inline constexpr std::uint16_t kRiMouseMiddleDown = 0x0010;
inline constexpr std::uint16_t kRiMouseMiddleUp = 0x0020;
inline constexpr std::uint16_t kRiMouseButton4Down = 0x0040;
inline constexpr std::uint16_t kRiMouseButton4Up = 0x0080;
inline constexpr std::uint16_t kRiMouseButton5Down = 0x0100;
inline constexpr std::uint16_t kRiMouseButton5Up = 0x0200;
inline constexpr std::uint16_t kRiMouseWheel = 0x0400;
inline constexpr std::uint16_t kRiMouseHWheel = 0x0800;

// Synthetic keyboard record flags.
inline constexpr std::uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyEventUnicode = 0x0004;
inline constexpr std::uint32_t kKeyEventScanCode = 0x0008;

// Synthetic mouse record flags.
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseEventRightDown = 0x0008;
inline constexpr std::uint32_t kMouseEventRightUp = 0x0010;
inline constexpr std::uint32_t kMouseEventMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseEventMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseEventXDown = 0x0080;
inline constexpr std::uint32_t kMouseEventXUp = 0x0100;

// Show commands.
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMaximized = 3;
inline constexpr int kSwMinimize = 6;

}  // namespace win
}  // namespace qz
