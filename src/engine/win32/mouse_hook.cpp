#include "engine/win32/mouse_hook.h"

#include <atomic>

#include "engine/hook_filter.h"
#include "winfx/handles.h"

namespace qz::engine::win32 {
namespace {

// The hook procedure has no context of its own: it reads these process-wide values.
std::atomic<const AssignmentSet*> g_applied{nullptr};
winfx::UniqueHook g_mouse_hook;

LRESULT CALLBACK MouseHookProc(int code, WPARAM wparam, LPARAM lparam) {
  const AssignmentSet* applied = g_applied.load(std::memory_order_acquire);
  if (applied != nullptr && code == HC_ACTION) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
    if (HookSwallows(code, static_cast<std::uint32_t>(wparam), event->mouseData,
                     static_cast<std::uintptr_t>(event->dwExtraInfo), *applied)) {
      return 1;
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int InstallHooks(HWND window, const AssignmentSet& applied) {
  if (g_mouse_hook || ::GetWindowThreadProcessId(window, nullptr) == 0) return 0;
  g_applied.store(&applied, std::memory_order_release);
  g_mouse_hook.Reset(
      ::SetWindowsHookExW(WH_MOUSE_LL, &MouseHookProc, ::GetModuleHandleW(nullptr), 0));
  return 0;
}

void RemoveHooks() {
  g_mouse_hook.Reset();
}

bool MouseHookInstalled() {
  return static_cast<bool>(g_mouse_hook);
}

}  // namespace qz::engine::win32
