#include "engine/win32/foreground_watch.h"

#include "settings/profiles.h"
#include "winfx/handles.h"

namespace qz::engine::win32 {
namespace {

constexpr UINT kRefreshMessage = WM_APP + 1;

// The one watch of the process, for the event callback, which has no context of its own.
std::atomic<ForegroundWatch*> g_watch{nullptr};

struct WinEventHookTraits {
  static HWINEVENTHOOK Invalid() { return nullptr; }
  static void Close(HWINEVENTHOOK h) { ::UnhookWinEvent(h); }
};

std::uint64_t Micros(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>((to.QuadPart - from.QuadPart) * 1000000 / frequency.QuadPart);
}

}  // namespace

std::wstring ProgramOfWindow(HWND window) {
  if (window == nullptr) return {};
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid == 0) return {};
  winfx::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  wchar_t path[MAX_PATH * 4];
  DWORD size = MAX_PATH * 4;
  if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  return std::wstring(ProgramFileName(std::wstring_view(path, size)));
}

void ForegroundWatch::Start() {
  if (thread_.joinable()) return;
  winfx::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  g_watch.store(this, std::memory_order_release);
  thread_ = std::thread([this, event = ready.get()] { Run(event); });
  if (ready) ::WaitForSingleObject(ready.get(), INFINITE);
}

void ForegroundWatch::Run(HANDLE ready) {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue
  thread_id_.store(::GetCurrentThreadId(), std::memory_order_release);
  const winfx::Owned<HWINEVENTHOOK, WinEventHookTraits> hook(
      ::SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &OnEvent, 0, 0,
                        WINEVENT_OUTOFCONTEXT));
  Switch(::GetForegroundWindow());  // after the hook: no change in between is missed
  if (ready != nullptr) ::SetEvent(ready);
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kRefreshMessage) {
      profiles_.Refresh();
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CALLBACK ForegroundWatch::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG,
                                       DWORD, DWORD) {
  ForegroundWatch* self = g_watch.load(std::memory_order_acquire);
  if (self == nullptr || event != EVENT_SYSTEM_FOREGROUND) return;
  self->Switch(window);
}

void ForegroundWatch::Switch(HWND window) {
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  profiles_.OnForeground(ProgramOfWindow(window));
  ::QueryPerformanceCounter(&end);
  last_switch_us_.store(Micros(start, end));
  switches_.fetch_add(1);
}

void ForegroundWatch::Refresh() {
  const DWORD id = thread_id_.load(std::memory_order_acquire);
  if (id != 0) ::PostThreadMessageW(id, kRefreshMessage, 0, 0);
}

void ForegroundWatch::Stop() {
  if (!thread_.joinable()) return;
  ::PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
  thread_.join();
  thread_id_.store(0);
  ForegroundWatch* self = this;
  g_watch.compare_exchange_strong(self, nullptr);
}

}  // namespace qz::engine::win32
