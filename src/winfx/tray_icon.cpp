#include "winfx/tray_icon.h"

namespace qz::winfx {
namespace {

class SystemTrayShell final : public TrayIcon::Shell {
 public:
  bool Notify(DWORD message, NOTIFYICONDATAW* data) override {
    return ::Shell_NotifyIconW(message, data) != FALSE;
  }
};

}  // namespace

TrayIcon::Shell& TrayIcon::SystemShell() {
  static SystemTrayShell shell;
  return shell;
}

TrayIcon::TrayIcon(HWND window, UINT id, UINT callback_message, UINT_PTR retry_timer,
                   const wchar_t* tip, Shell& shell)
    : window_(window),
      retry_timer_(retry_timer),
      shell_(shell),
      taskbar_created_(::RegisterWindowMessageW(L"TaskbarCreated")) {
  data_.cbSize = sizeof(NOTIFYICONDATAW);
  data_.hWnd = window;
  data_.uID = id;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = callback_message;
  ::lstrcpynW(data_.szTip, tip, ARRAYSIZE(data_.szTip));
}

TrayIcon::~TrayIcon() {
  Delete();
}

void TrayIcon::Show(HICON icon) {
  data_.hIcon = icon;
  if (present_ && shell_.Notify(NIM_MODIFY, &data_)) return;
  present_ = false;
  if (retry_ms_ == 0) Add();  // else the pending retry adds the new icon
}

void TrayIcon::Add() {
  present_ = shell_.Notify(NIM_ADD, &data_);
  if (present_) {
    ever_added_ = true;
    retries_ = 0;
    retry_ms_ = 0;
    return;
  }
  // The shell may not be ready yet (it starts after the programs of the logon, or is being
  // restarted): try again a little later, a bounded number of times.
  if (retries_ >= kMaxRetries) {
    retry_ms_ = 0;
    return;
  }
  retry_ms_ = kFirstRetryMs << retries_;
  ++retries_;
  ::SetTimer(window_, retry_timer_, retry_ms_, nullptr);
}

bool TrayIcon::OnMessage(UINT msg, WPARAM wp) {
  if (msg == WM_TIMER && wp == retry_timer_) {
    ::KillTimer(window_, retry_timer_);
    if (retry_ms_ == 0) return true;
    retry_ms_ = 0;
    if (!present_) Add();
    return true;
  }
  if (taskbar_created_ != 0 && msg == taskbar_created_) {
    // The shell restarted, or another program broadcast the message while ours is still
    // there: modify it where it is, add it where it is not, now rather than at a pending retry.
    if (retry_ms_ != 0) ::KillTimer(window_, retry_timer_);
    retry_ms_ = 0;
    retries_ = 0;
    Show(data_.hIcon);
    return true;
  }
  return false;
}

void TrayIcon::Delete() {
  if (retry_ms_ != 0) ::KillTimer(window_, retry_timer_);
  retry_ms_ = 0;
  if (ever_added_) shell_.Notify(NIM_DELETE, &data_);
  ever_added_ = false;
  present_ = false;
}

}  // namespace qz::winfx
