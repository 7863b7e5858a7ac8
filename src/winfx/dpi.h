// The display scale a window is drawn at, in dots per inch (96 at 100 %).
#pragma once

#include <windows.h>

#include "winfx/gdi.h"

namespace qz::winfx {

// The window's monitor's scale on Windows 10 and later, the system's scale before.
inline int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
          ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window && hwnd) {
    if (const UINT dpi = get_dpi_for_window(hwnd); dpi > 0) return static_cast<int>(dpi);
  }
  const BorrowedDc screen(nullptr);
  const int dpi = screen.get() ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

}  // namespace qz::winfx
