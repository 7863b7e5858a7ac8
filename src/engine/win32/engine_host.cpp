#include "engine/win32/engine_host.h"

#include "engine/win32/mouse_hook.h"

namespace qz::engine::win32 {
namespace {

constexpr UINT kRepairHookMessage = WM_APP + 1;  // on the host's own window

}  // namespace

EngineHost::EngineHost(HWND window, UINT ui_message, const AssignmentSet& applied)
    : window_(window),
      applied_(applied),
      ui_(window, ui_message),
      engine_(applied, {input_, sleeper_, launcher_, windows_, windows_, ui_},
              {button_signal_, tilt_signal_, switch_signal_}) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &HostWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kHostWindowClass;
  host_class_.Reset(::RegisterClassW(&wc));
  host_window_.Reset(::CreateWindowExW(0, kHostWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, instance, nullptr));
  if (host_window_) {
    ::SetWindowLongPtrW(host_window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  wchar_t drop_hook_switch[4] = {};
  if (::GetEnvironmentVariableW(kDropHookSwitch, drop_hook_switch, 4) == 1 &&
      drop_hook_switch[0] == L'1') {
    drop_hook_message_ = ::RegisterWindowMessageW(kDropHookMessageName);
  }
}

EngineHost::~EngineHost() {
  Stop();
  if (host_window_) ::SetWindowLongPtrW(host_window_.get(), GWLP_USERDATA, 0);
}

int EngineHost::InstallHooks() {
  const int result = win32::InstallHooks(window_, applied_, engine_.hook_watch());
  engine_.hook_watch().Watch(this);
  return result;
}

void EngineHost::RemoveHooks() {
  engine_.hook_watch().Unwatch();
  win32::RemoveHooks();
}

void EngineHost::RequestHookRepair() {
  if (host_window_) ::PostMessageW(host_window_.get(), kRepairHookMessage, 0, 0);
}

LRESULT CALLBACK EngineHost::HostWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<EngineHost*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (msg == kRepairHookMessage) {
      ReinstallMouseHook();  // does nothing once the hook was removed for good
      self->engine_.hook_watch().Repaired();
      return 0;
    }
    if (msg == self->drop_hook_message_ && self->drop_hook_message_ != 0) {
      DropMouseHookSilently();
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

void EngineHost::Stop() {
  RemoveHooks();
  monitor_.Stop();
  engine_.Stop();
  launcher_.Stop();
}

}  // namespace qz::engine::win32
