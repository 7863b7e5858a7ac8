// The device link on Windows: one gmlib over SetupAPI and hid.dll, notifying the program's
// window. In normal operation nothing fills its table; the hidden power buttons and the
// reader's message 12180 reach it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "device/gmlib.h"
#include "device/power_level.h"
#include "device/win32/hid_win32.h"
#include "settings/assignment.h"

namespace qz::device::win32 {

class DeviceLink {
 public:
  DeviceLink(HWND window, const AssignmentSet& applied) : lib_(hid_, clock_, poster_, applied) {
    lib_.set_notify_window(ToWindowHandle(window));
  }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // A message of the window's queue: the report a kMsgInputReport announced, when the reader
  // queued one for that slot (another process can post the message too).
  std::optional<InputEvent> TakeReport(const MSG& msg) {
    InputEvent event;
    if (msg.message != kMsgInputReport || msg.wParam >= static_cast<WPARAM>(kSlots) ||
        !lib_.take_input_event(static_cast<int>(msg.wParam), &event)) {
      return std::nullopt;
    }
    return event;
  }

  // The hidden power buttons: the power level stepped by `step` (kPowerUp, kPowerDown), as the
  // text to show; nothing when no device answers.
  std::optional<std::wstring> StepPowerLevel(int step) { return step_power_level(lib_, step); }

 private:
  Win32HidAccess hid_;
  Win32Clock clock_;
  Win32WindowPoster poster_;
  gmlib lib_;
};

}  // namespace qz::device::win32
