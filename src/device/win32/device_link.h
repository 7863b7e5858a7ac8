// The device link on Windows: one gmlib over SetupAPI and hid.dll, notifying the program's
// window. In normal operation nothing fills its table; the hidden power buttons and the
// reader's message 12180 reach it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "device/gmlib.h"
#include "device/power_level.h"
#include "device/win32/hid_win32.h"
#include "settings/assignment.h"

namespace qz::device::win32 {

class DeviceLink {
 public:
  // The reader's reports go to `sink`, on the window's thread.
  using ReportSink = std::function<void(const InputEvent&)>;
  DeviceLink(HWND window, const AssignmentSet& applied, ReportSink sink)
      : lib_(hid_, clock_, poster_, applied), sink_(std::move(sink)) {
    lib_.set_notify_window(ToWindowHandle(window));
  }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Message 12180, wherever it is dispatched (the window procedure, inside the nested message
  // loops of menus, message boxes and moves too): every event the reader queued for its slot,
  // oldest first, to the sink. False for any other message. Another process can post the
  // message too: only events the reader queued are taken.
  bool OnReportMessage(UINT message, WPARAM slot) {
    if (message != kMsgInputReport) return false;
    if (slot < static_cast<WPARAM>(kSlots)) lib_.take_input_events(static_cast<int>(slot), sink_);
    return true;
  }

  // The hidden power buttons: the power level stepped by `step` (kPowerUp, kPowerDown), as the
  // text to show; nothing when no device answers.
  std::optional<std::wstring> StepPowerLevel(int step) { return step_power_level(lib_, step); }

 private:
  Win32HidAccess hid_;
  Win32Clock clock_;
  Win32WindowPoster poster_;
  gmlib lib_;
  ReportSink sink_;
};

}  // namespace qz::device::win32
