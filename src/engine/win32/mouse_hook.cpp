#include "engine/win32/mouse_hook.h"

#include <atomic>
#include <mutex>

#include "winfx/handles.h"
#include "winfx/trace.h"

namespace qz::engine::win32 {
namespace {

// The hook procedure has no context of its own: it reads these process-wide values.
std::atomic<const AssignmentSet*> g_applied{nullptr};
std::atomic<HookWatch*> g_watch{nullptr};

// Installing and removing happen on the window's thread and on the exit waiter's; the hook
// procedure never takes this lock.
std::mutex g_hook_mutex;
winfx::UniqueHook g_mouse_hook;  // under g_hook_mutex
bool g_wanted = false;           // under g_hook_mutex

LRESULT CALLBACK MouseHookProc(int code, WPARAM wparam, LPARAM lparam) {
  const AssignmentSet* applied = g_applied.load(std::memory_order_acquire);
  HookWatch* watch = g_watch.load(std::memory_order_acquire);
  if (applied != nullptr && watch != nullptr && code == HC_ACTION) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
    if (watch->Decide(code, static_cast<std::uint32_t>(wparam), event->mouseData,
                      static_cast<std::uintptr_t>(event->dwExtraInfo), *applied)) {
      return 1;
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

HHOOK SetMouseHook() {
  return ::SetWindowsHookExW(WH_MOUSE_LL, &MouseHookProc, ::GetModuleHandleW(nullptr), 0);
}

}  // namespace

int InstallHooks(HWND window, const AssignmentSet& applied, HookWatch& watch) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  if (g_mouse_hook || ::GetWindowThreadProcessId(window, nullptr) == 0) return 0;
  g_applied.store(&applied, std::memory_order_release);
  g_watch.store(&watch, std::memory_order_release);
  g_wanted = true;
  g_mouse_hook.Reset(SetMouseHook());
  if (!g_mouse_hook) {
    winfx::TraceFailure(L"SetWindowsHookExW of the mouse hook", ::GetLastError());
    return -1;
  }
  return 0;
}

void RemoveHooks() {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_wanted = false;
  g_mouse_hook.Reset();
}

bool ReinstallMouseHook() {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  if (!g_wanted) return false;
  HHOOK fresh = SetMouseHook();
  if (fresh == nullptr) {
    winfx::TraceFailure(L"SetWindowsHookExW to install the mouse hook again", ::GetLastError());
    return false;
  }
  g_mouse_hook.Reset(fresh);  // removes the old one, if the system has not already
  return true;
}

void DropMouseHookSilently() {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  if (g_mouse_hook) ::UnhookWindowsHookEx(g_mouse_hook.get());
}

bool MouseHookInstalled() {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  return static_cast<bool>(g_mouse_hook);
}

}  // namespace qz::engine::win32
