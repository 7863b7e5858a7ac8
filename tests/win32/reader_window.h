// A hidden message-only window that receives the device reader's messages (12180 to 12182), for
// tests that read them back.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <vector>

#include "device/gmlib.h"

namespace qz::device::win32 {

class ReaderWindow {
 public:
  ReaderWindow()
      : hwnd_(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr)) {}
  ~ReaderWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
  }
  ReaderWindow(const ReaderWindow&) = delete;
  ReaderWindow& operator=(const ReaderWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Messages of the reader's range posted so far, oldest first.
  std::vector<MSG> take() {
    std::vector<MSG> out;
    MSG msg;
    while (::PeekMessageW(&msg, hwnd_, kMsgInputReport, kMsgOpenFailed, PM_REMOVE)) {
      out.push_back(msg);
    }
    return out;
  }
  // Waits (bounded) for one message of the reader's range.
  std::optional<MSG> wait_one(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      MSG msg;
      if (::PeekMessageW(&msg, hwnd_, kMsgInputReport, kMsgOpenFailed, PM_REMOVE)) return msg;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_POSTMESSAGE);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
  }

 private:
  HWND hwnd_;
};

}  // namespace qz::device::win32
