/*
 * Registers a window class whose procedure finds the owning object through GWLP_USERDATA and
 * forwards each message to its handler, falling back to DefWindowProcW. The pointer is stored only
 * after creation and cleared before destruction, so messages sent inside CreateWindowExW and
 * DestroyWindow go straight to DefWindowProcW.
 */
#include "winfx/message_window.h"

#include <utility>

namespace qz::winfx {

MessageOnlyWindow::MessageOnlyWindow(const wchar_t* class_name, Handler handler)
    : handler_(std::move(handler)) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Proc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name;
  class_.Reset(::RegisterClassW(&wc));
  window_.Reset(::CreateWindowExW(0, class_name, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr));
  if (window_) {
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

MessageOnlyWindow::~MessageOnlyWindow() {
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  window_.Reset();  // before its class goes
}

LRESULT CALLBACK MessageOnlyWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<MessageOnlyWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  // A null owner, an empty handler or a handler that returns false all end in DefWindowProcW.
  if (self != nullptr && self->handler_ && self->handler_(msg, wp, lp, &result)) return result;
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace qz::winfx
