// An icon in the notification area, kept there for the life of its owner: added at the first
// Show, modified while the shell holds it, added again when the shell restarts
// ("TaskbarCreated"), retried with a growing pause when the shell is not ready, and deleted
// whenever it was ever added.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace qz::winfx {

class TrayIcon {
 public:
  // The shell's side: Shell_NotifyIconW.
  class Shell {
   public:
    virtual ~Shell() = default;
    virtual bool Notify(DWORD message, NOTIFYICONDATAW* data) = 0;
  };
  static Shell& SystemShell();

  // Pauses before the retries of a failed add: 1 s, then twice as long each time, at most
  // kMaxRetries of them (about a minute in all).
  static constexpr UINT kFirstRetryMs = 1000;
  static constexpr int kMaxRetries = 6;

  // `window` receives `callback_message` for the icon's mouse events and WM_TIMER
  // `retry_timer` for the retries; it passes both, and "TaskbarCreated", to OnMessage.
  TrayIcon(HWND window, UINT id, UINT callback_message, UINT_PTR retry_timer, const wchar_t* tip,
           Shell& shell = SystemShell());
  // Deletes the icon when it was ever added.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Shows `icon`: modified in place when the shell holds ours, added otherwise.
  void Show(HICON icon);
  // "TaskbarCreated" and the retry timer; true when the message was one of them.
  bool OnMessage(UINT msg, WPARAM wp);
  // The icon was removed (for the tests and the exit path); nothing more is shown.
  void Delete();

  bool present() const { return present_; }
  // The pause before the next retry, 0 when none is due.
  UINT pending_retry_ms() const { return retry_ms_; }

 private:
  void Add();

  HWND window_;
  UINT_PTR retry_timer_;
  Shell& shell_;
  UINT taskbar_created_;
  NOTIFYICONDATAW data_{};
  bool present_ = false;     // the shell holds our icon, as far as we know
  bool ever_added_ = false;  // an add succeeded once: the exit deletes
  int retries_ = 0;
  UINT retry_ms_ = 0;
};

}  // namespace qz::winfx
