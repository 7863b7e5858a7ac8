// A message-only window: a target for posted messages, raw input and system notifications that
// is never shown. It costs no window on the desktop, no input-method window and, under Wine, no
// X connection of its own.
#pragma once

#include <windows.h>

#include <functional>

#include "winfx/handles.h"

namespace qz::winfx {

class MessageOnlyWindow {
 public:
  // Return true and set *result when the message was handled; false passes it to
  // DefWindowProcW.
  using Handler = std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)>;

  // Registers the window class `class_name` (once, for the life of the window) and creates the
  // window on the calling thread, whose messages reach `handler`.
  MessageOnlyWindow(const wchar_t* class_name, Handler handler);
  ~MessageOnlyWindow();
  MessageOnlyWindow(const MessageOnlyWindow&) = delete;
  MessageOnlyWindow& operator=(const MessageOnlyWindow&) = delete;

  HWND get() const { return window_.get(); }
  explicit operator bool() const { return static_cast<bool>(window_); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  Handler handler_;
  UniqueWindowClass class_;
  UniqueWindow window_;
};

}  // namespace qz::winfx
