// The program's presence in the notification area: its icon (normal, or turned left or right
// for a moment after a tilt step), a click that opens the tray menu, and a double click that
// opens the property window.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "winfx/handles.h"
#include "winfx/tray_icon.h"

namespace qz {

class Tray {
 public:
  // `window` owns the icon and receives the menu's WM_COMMAND; `open_window` runs on a double
  // click.
  Tray(HWND window, const wchar_t* tip, std::function<void()> open_window);

  // The menu's texts are set on it by the caller.
  HMENU Menu() const;
  // Table position 0 (normal), 1 (left) or 2 (right).
  void SetIcon(int index);
  // The icon turns to `direction` (< 0 left, > 0 right) and back after 200 ms.
  void ShowTiltFeedback(long direction);

  // The icon's callback message, "TaskbarCreated" and the tray's timers; the result when the
  // message was one of them.
  std::optional<LRESULT> OnMessage(UINT msg, WPARAM wp, LPARAM lp);

 private:
  void OnIconEvent(UINT event, LRESULT* result);
  void ShowMenu();

  HWND window_;
  std::function<void()> open_window_;
  winfx::UniqueIcon icons_[3];
  winfx::UniqueMenu menu_;
  winfx::TrayIcon icon_;
  bool double_click_handled_ = false;
};

}  // namespace qz
