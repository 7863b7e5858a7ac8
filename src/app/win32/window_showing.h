// When and how the property window shows: the start timers (107 hides a "/hide" start or puts
// the focus on OK; 104 shows the window once more two seconds after the start, and sleeps while
// it is hidden), the reference size a hidden start returns to, and the show sequences of a
// tray click and of a second start of the program.
#pragma once

#include <windows.h>

#include <atomic>

namespace qz {

class WindowShowing {
 public:
  // Starts the timers. `window` is the property window; `focus_id` the control that takes the
  // focus on a show.
  WindowShowing(HWND window, int focus_id);

  // The window's size and place after a hidden start.
  void SetReference(const RECT& reference) { reference_ = reference; }
  // The window is being destroyed: nothing is shown from here on.
  void Detach() { window_ = nullptr; }
  // The window while it exists (for other threads).
  HWND window() const { return window_.load(); }

  // Tray double click, "Property": shown, raised, activated, OK focused.
  void ShowFromTray();
  // A second start of the program, on the open waiter's thread.
  void ShowForSecondStart();

  // The start timers and the window's first showing; true when the message was one of them
  // (it goes on to the default processing all the same).
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp);

 private:
  void OnTimer(UINT_PTR id);
  // Centres the window on the primary screen at the reference size.
  void RestoreReferenceSize();
  void EnsureShowableSize();

  std::atomic<HWND> window_;
  int focus_id_;
  RECT reference_{};
  // Timer 104 found the window hidden and stopped at this tick count; the next showing starts it
  // again on the same 2-second beat.
  bool activate_after_show_ = false;
  DWORD activate_stopped_at_ = 0;
};

}  // namespace qz
