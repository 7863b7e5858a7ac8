#include "app/win32/tray.h"

#include <utility>

#include <commctrl.h>

#include "app/win32/window_timers.h"
#include "program/resource.h"

namespace qz {
namespace {

constexpr UINT kIconId = 1219;
constexpr UINT kCallbackMessage = WM_USER + 100;  // 1124

}  // namespace

Tray::Tray(HWND window, const wchar_t* tip, std::function<void()> open_window)
    : window_(window),
      open_window_(std::move(open_window)),
      menu_(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAYMENU))),
      icon_(window, kIconId, kCallbackMessage, timer::kTrayRetry, tip) {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  const int ids[3] = {IDI_TRAY_NORMAL, IDI_TRAY_LEFT, IDI_TRAY_RIGHT};
  for (int i = 0; i < 3; ++i) {
    // At the size the notification area draws (the small-icon size at the display scale),
    // picked from the icon's own 16, 20, 24, 32 and 48 pixel images rather than scaled.
    HICON icon = nullptr;
    if (FAILED(::LoadIconMetric(inst, MAKEINTRESOURCEW(ids[i]), LIM_SMALL, &icon))) {
      icon = static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(ids[i]), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXSMICON),
                                             ::GetSystemMetrics(SM_CYSMICON), 0));
    }
    icons_[i].Reset(icon);
  }
}

HMENU Tray::Menu() const {
  return menu_ ? ::GetSubMenu(menu_.get(), 0) : nullptr;
}

void Tray::SetIcon(int index) {
  if (index >= 0 && index <= 2) icon_.Show(icons_[index].get());
}

void Tray::ShowTiltFeedback(long direction) {
  if (direction < 0) SetIcon(1);
  if (direction > 0) SetIcon(2);
  ::SetTimer(window_, timer::kTrayFeedback, 200, nullptr);
}

std::optional<LRESULT> Tray::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (icon_.OnMessage(msg, wp)) return 0;
  if (msg == kCallbackMessage) {
    LRESULT result = 0;
    if (wp == kIconId) OnIconEvent(static_cast<UINT>(lp), &result);
    return result;
  }
  if (msg == WM_TIMER && wp == timer::kTrayMenu) {
    ShowMenu();
    return 0;
  }
  if (msg == WM_TIMER && wp == timer::kTrayFeedback) {
    SetIcon(0);
    ::KillTimer(window_, timer::kTrayFeedback);
    return 0;
  }
  return std::nullopt;
}

void Tray::OnIconEvent(UINT event, LRESULT* result) {
  switch (event) {
    case WM_LBUTTONUP:
      if (!double_click_handled_) ::SetTimer(window_, timer::kTrayMenu, 500, nullptr);
      double_click_handled_ = false;
      break;
    case WM_LBUTTONDBLCLK:
      open_window_();
      double_click_handled_ = true;
      ::KillTimer(window_, timer::kTrayMenu);
      *result = 1;
      break;
    case WM_RBUTTONUP:
      ::SetTimer(window_, timer::kTrayMenu, 10, nullptr);
      break;
    default:
      break;
  }
}

void Tray::ShowMenu() {
  ::KillTimer(window_, timer::kTrayMenu);
  POINT pt;
  ::GetCursorPos(&pt);
  // Without this the menu stays open when the user clicks elsewhere.
  ::SetForegroundWindow(window_);
  if (HMENU popup = Menu()) {
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, window_, nullptr);
    // The documented step after a tray menu: the window's thread gets a message of its own, so
    // that the menu closes reliably the next time.
    ::PostMessageW(window_, WM_NULL, 0, 0);
  }
}

}  // namespace qz
