/*
 * Ties the engine to the system. The constructor wires the system seams and three wake-up events
 * into Engine, and a message-only host window takes UI requests, hook-repair requests and the test
 * aid's drop message on the window's thread. Members are built in declaration order, so
 * host_window_ exists before ui_ takes its handle.
 */
#include "engine/win32/engine_host.h"

#include "engine/win32/mouse_hook.h"

namespace qz::engine::win32 {
namespace {

// On the host's own window.
constexpr UINT kRepairHookMessage = WM_APP + 1;
constexpr UINT kUiRequestMessage = WM_APP + 2;

// The test aid's message, registered only when the harness switched it on; 0 otherwise.
UINT DropHookMessage() {
  wchar_t drop_hook_switch[4] = {};
  // GetEnvironmentVariableW returns the value's length, so only exactly "1" switches the aid on;
  // "10" returns 2.
  if (::GetEnvironmentVariableW(kDropHookSwitch, drop_hook_switch, 4) == 1 &&
      drop_hook_switch[0] == L'1') {
    return ::RegisterWindowMessageW(kDropHookMessageName);
  }
  return 0;
}

}  // namespace

EngineHost::EngineHost(HWND window, const AssignmentSet& applied, UiRequests& window_side)
    : window_(window),
      applied_(applied),
      window_side_(window_side),
      drop_hook_message_(DropHookMessage()),
      host_window_(kHostWindowClass,
                   [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
                     *result = 0;
                     return OnHostMessage(msg, wp, lp);
                   }),
      ui_(host_window_.get(), kUiRequestMessage),
      engine_(applied, {input_, sleeper_, launcher_, windows_, windows_, ui_},
              {button_signal_, tilt_signal_, switch_signal_}) {}

EngineHost::~EngineHost() {
  Stop();
}

int EngineHost::InstallHooks() {
  const int result = win32::InstallHooks(window_, applied_, engine_.hook_watch());
  // Watching starts after the install attempt, whatever its result.
  engine_.hook_watch().Watch(this);
  return result;
}

void EngineHost::RemoveHooks() {
  engine_.hook_watch().Unwatch();
  win32::RemoveHooks();
}

void EngineHost::Recheck() {
  ReinstallMouseHook();
  monitor_.Recheck();
}

void EngineHost::RequestHookRepair() {
  if (host_window_) ::PostMessageW(host_window_.get(), kRepairHookMessage, 0, 0);
}

bool EngineHost::OnHostMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kUiRequestMessage) {
    PostedUiRequests::Deliver(wp, lp, window_side_);
    return true;
  }
  if (msg == kRepairHookMessage) {
    ReinstallMouseHook();  // does nothing once the hook was removed for good
    engine_.hook_watch().Repaired();
    return true;
  }
  // The zero check keeps WM_NULL from dropping the hook when the aid is off.
  if (msg == drop_hook_message_ && drop_hook_message_ != 0) {
    DropMouseHookSilently();
    return true;
  }
  return false;
}

void EngineHost::Stop() {
  // Hooks go first, then raw input, the engine's workers and last the launcher.
  RemoveHooks();
  monitor_.Stop();
  engine_.Stop();
  launcher_.Stop();
}

}  // namespace qz::engine::win32
