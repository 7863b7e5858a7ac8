/*
 * Loads wtsapi32.dll from the system folder, looks up the session-notification registration at run
 * time and registers the window when the function is found. The destructor unregisters only after
 * a successful registration. OnMessage maps three system messages to the on_back callback.
 */
#include "winfx/session_notifications.h"

#include <utility>

namespace qz::winfx {
namespace {

constexpr DWORD kNotifyForThisSession = 0;  // NOTIFY_FOR_THIS_SESSION
using RegisterFn = BOOL(WINAPI*)(HWND, DWORD);
using UnregisterFn = BOOL(WINAPI*)(HWND);

template <typename Fn>
Fn Function(HMODULE library, const char* name) {
  // Null when the library failed to load or lacks the export, so callers skip the call.
  return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)))
                 : nullptr;
}

}  // namespace

SessionNotifications::SessionNotifications(HWND window, std::function<void()> on_back)
    : window_(window),
      on_back_(std::move(on_back)),
      library_(::LoadLibraryExW(L"wtsapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
  if (auto subscribe = Function<RegisterFn>(library_.get(), "WTSRegisterSessionNotification")) {
    registered_ = subscribe(window, kNotifyForThisSession) != FALSE;
  }
}

SessionNotifications::~SessionNotifications() {
  if (!registered_) return;
  if (auto unsubscribe =
          Function<UnregisterFn>(library_.get(), "WTSUnRegisterSessionNotification")) {
    unsubscribe(window_);
  }
}

bool SessionNotifications::OnMessage(UINT msg, WPARAM wp) {
  // For example, WM_POWERBROADCAST with PBT_APMSUSPEND is not a return, so on_back does not run
  // and false comes back.
  const bool back = (msg == WM_POWERBROADCAST && wp == PBT_APMRESUMEAUTOMATIC) ||
                    (msg == WM_WTSSESSION_CHANGE && wp == WTS_SESSION_UNLOCK) ||
                    msg == WM_DISPLAYCHANGE;
  if (back && on_back_) on_back_();
  return back;
}

}  // namespace qz::winfx
