// The device link's seams on Windows: HID interfaces through SetupAPI and hid.dll, Sleep and
// the system time, and PostMessageW to the notify window.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "device/hid_access.h"

namespace qz::device::win32 {

class Win32HidAccess : public HidAccess {
 public:
  bool enumerate(std::vector<std::wstring>* paths) override;
  std::unique_ptr<HidDevice> open(const std::wstring& path, HidOpenMode mode) override;
  std::wstring decode_ansi(std::string_view bytes) override;
};

class Win32Clock : public Clock {
 public:
  void sleep_ms(int ms) override;
  std::uint64_t unix_seconds() override;
  std::uint64_t elapsed_ms() override;
};

class Win32WindowPoster : public WindowPoster {
 public:
  bool post(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
            std::intptr_t lparam) override;
};

inline WindowHandle ToWindowHandle(HWND window) {
  return reinterpret_cast<WindowHandle>(window);
}

}  // namespace qz::device::win32
