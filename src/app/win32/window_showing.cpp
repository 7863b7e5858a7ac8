#include "app/win32/window_showing.h"

#include "app/process_state.h"
#include "app/win32/window_timers.h"

namespace qz {
WindowShowing::WindowShowing(HWND window, int focus_id) : window_(window), focus_id_(focus_id) {
  ::SetTimer(window, timer::kActivate, 2000, nullptr);
  ::SetTimer(window, timer::kStartHidden, 200, nullptr);
}

void WindowShowing::RestoreReferenceSize() {
  const int w = reference_.right - reference_.left + 1;
  const int h = reference_.bottom - reference_.top + 1;
  ::SetWindowPos(window_.load(), nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowShowing::EnsureShowableSize() {
  // A "/hide" start is 0 x 0 until timer 107 hides it; opened before that, it must not stay so.
  RECT r{};
  if (::GetWindowRect(window_.load(), &r) && (r.right <= r.left || r.bottom <= r.top)) {
    RestoreReferenceSize();
  }
}

void WindowShowing::ShowFromTray() {
  HWND h = window_.load();
  Flags().hide_at_start = 0;
  EnsureShowableSize();
  ::ShowWindow(h, SW_SHOWNA);
  ::BringWindowToTop(h);
  ::SetForegroundWindow(h);
  ::SetFocus(::GetDlgItem(h, focus_id_));
}

void WindowShowing::ShowForSecondStart() {
  HWND h = window_.load();
  Flags().hide_at_start = 0;  // a request during a "/hide" start-up: timer 107 must not hide it
  EnsureShowableSize();
  ::Sleep(100);
  ::ShowWindow(h, SW_SHOWNORMAL);
  ::Sleep(100);
  ::SetForegroundWindow(h);
  ::Sleep(100);
  ::BringWindowToTop(h);
  ::Sleep(100);
}

bool WindowShowing::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && (wp == timer::kStartHidden || wp == timer::kActivate)) {
    OnTimer(wp);
    return true;
  }
  if (msg == WM_WINDOWPOSCHANGED && activate_after_show_ &&
      (reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW) != 0) {
    activate_after_show_ = false;
    const DWORD since_tick = (::GetTickCount() - activate_stopped_at_) % 2000;
    ::SetTimer(window_.load(), timer::kActivate, 2000 - since_tick, nullptr);
  }
  return false;
}

void WindowShowing::OnTimer(UINT_PTR id) {
  HWND h = window_.load();
  if (id == timer::kStartHidden) {
    if (!::IsWindowVisible(h)) return;
    if (Flags().hide_at_start.load()) {
      ::ShowWindow(h, SW_HIDE);
      RestoreReferenceSize();
    } else {
      ::SetForegroundWindow(h);
      ::SetFocus(::GetDlgItem(h, focus_id_));
    }
    ::KillTimer(h, timer::kStartHidden);
    return;
  }
  // Timer 104. Hidden ("/hide"), there is nothing to do until the window is first shown. Rather
  // than waking the program every 2 s until then, the timer stops, and the showing starts it
  // again for the moment its next tick would have come (WM_WINDOWPOSCHANGED).
  ::KillTimer(h, timer::kActivate);
  if (::IsWindowVisible(h)) {
    ::ShowWindow(h, SW_SHOWNORMAL);
  } else {
    activate_after_show_ = true;
    activate_stopped_at_ = ::GetTickCount();
  }
}

}  // namespace qz
