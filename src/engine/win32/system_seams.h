// The engine's seams on the system: SendInput, ShellExecuteW, window queries and posts, requests
// to the property window's thread, and named events as wake-ups.
#pragma once

#include <windows.h>

#include <atomic>

#include "engine/desktop.h"
#include "engine/injection.h"
#include "engine/signal.h"
#include "winfx/handles.h"

namespace qz::engine::win32 {

// One record per SendInput call. Keyboard records carry the thread's current message extra
// information, mouse records their own (the injected marker).
class SendInputSink final : public InputSink {
 public:
  void Send(const InputRecord& record) override;
};

// Runs on the engine's launch queue, never on the button worker.
class ShellLauncher final : public Launcher {
 public:
  void Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) override;
  std::wstring SystemDirectory() override;
};

class SystemWindows final : public WindowQueries, public WindowRequests {
 public:
  WindowId Foreground() override;
  Point CursorPos() override;
  WindowId WindowAt(Point screen) override;
  WindowId ThreadFocus(WindowId foreground) override;
  WindowId FocusByAttaching(WindowId foreground) override;
  WindowId Parent(WindowId window) override;
  std::wstring ClassName(WindowId window) override;
  std::uint32_t Style(WindowId window) override;
  bool IsVisible(WindowId window) override;
  void ForEachDescendant(WindowId root, const std::function<bool(WindowId)>& visit) override;
  Point ToClient(WindowId window, Point screen) override;
  Point ToScreen(WindowId window, Point client) override;
  void Post(WindowId window, std::uint32_t message, std::uintptr_t wparam,
            std::intptr_t lparam) override;
  void ShowAsync(WindowId window, int show_command) override;
};

// The engine's requests to the program's windows, posted as `message` to a window on their
// thread (the engine host's own) with the request in wParam and, for kTiltDirection, the
// direction (-1, 0, 1) in lParam.
enum class UiRequest : WPARAM {
  kToggleMagnifier = 1,
  kToggleQuickOffice = 2,
  kHidePropertyWindow = 3,
  kTiltDirection = 4,
};

class PostedUiRequests final : public UiRequests {
 public:
  PostedUiRequests(HWND window, UINT message) : window_(window), message_(message) {}
  void ToggleMagnifier() override { Post(UiRequest::kToggleMagnifier, 0); }
  void ToggleQuickOffice() override { Post(UiRequest::kToggleQuickOffice, 0); }
  void HidePropertyWindow() override { Post(UiRequest::kHidePropertyWindow, 0); }
  void ShowTiltDirection(int direction) override {
    Post(UiRequest::kTiltDirection, direction < 0 ? -1 : direction > 0 ? 1 : 0);
  }

  // On the receiving thread: the posted request (wParam, lParam) carried out by `target`. An
  // unknown request (another process can post the message too) does nothing.
  static void Deliver(WPARAM request, LPARAM lparam, UiRequests& target);

 private:
  void Post(UiRequest request, LPARAM lparam) {
    ::PostMessageW(window_, message_, static_cast<WPARAM>(request), lparam);
  }
  HWND window_;
  UINT message_;
};

// A wake-up on a named event. Raise sets the event (never a pulse). Wait returns as soon as the
// event is set and leaves the reset for its next call, so the work that woke the waiter starts
// without that round trip to the system: the next Wait resets the event and returns at once for
// one more look, which finds whatever came before the reset; whatever comes after it sets the
// event again. A raise is never lost, whether the event was created with manual or automatic
// reset; each wake-up is followed by one look that may find nothing.
class EventSignal final : public Signal {
 public:
  explicit EventSignal(const wchar_t* name);
  void Raise() override;
  bool Wait() override;
  void Close() override;

 private:
  winfx::UniqueHandle event_;
  std::atomic<bool> closed_{false};
  bool reset_owed_ = false;  // the waiter's own: the last Wait returned on a set event
};

}  // namespace qz::engine::win32
