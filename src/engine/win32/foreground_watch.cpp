/*
 * Runs a thread that owns a message loop, two out-of-context WinEvent hooks and a message-only
 * window. The hooks call back on that thread, so front_window_, known_ and in_force_window_ are
 * only touched there. Switch compares the foreground window and process with the last ones, looks
 * up the program through a 16-slot cache and hands it to the ProfileSwitch. Other threads only
 * post thread messages, found through thread_id_, to refresh or to look again.
 */
#include "engine/win32/foreground_watch.h"

#include "settings/profiles.h"
#include "winfx/handles.h"
#include "winfx/message_window.h"

namespace qz::engine::win32 {
namespace {

constexpr UINT kRefreshMessage = WM_APP + 1;
constexpr UINT kLookMessage = WM_APP + 2;

// The one watch of the process, for the event callback, which has no context of its own.
std::atomic<ForegroundWatch*> g_watch{nullptr};

std::uint64_t Micros(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  // Counter ticks to microseconds: 3000 ticks at a 10 MHz frequency give 300.
  return static_cast<std::uint64_t>((to.QuadPart - from.QuadPart) * 1000000 / frequency.QuadPart);
}

}  // namespace

std::wstring ProgramOfWindow(HWND window) {
  if (window == nullptr) return {};
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // A process that cannot be found or opened gives an empty name; size goes in as the buffer
  // length and comes back as the path length in characters.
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
  // Published before the thread starts, so events during Run already find the watch.
  g_watch.store(this, std::memory_order_release);
  thread_ = std::thread([this, event = ready.get()] { Run(event); });
  // Without the event, Start returns without waiting for the thread.
  if (ready) ::WaitForSingleObject(ready.get(), INFINITE);
}

void ForegroundWatch::Run(HANDLE ready) {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue
  // The queue exists before the id is published, so later PostThreadMessageW calls do not fail for
  // lack of one.
  thread_id_.store(::GetCurrentThreadId(), std::memory_order_release);
  const winfx::MessageOnlyWindow window(kInForceWindowClass, nullptr);
  in_force_window_ = window.get();
  // The foreground event, and the focus event, which also comes with every activation: some
  // systems (Wine 8) send no foreground event at all.
  const winfx::UniqueWinEventHook foreground_hook(
      ::SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &OnEvent, 0, 0,
                        WINEVENT_OUTOFCONTEXT));
  const winfx::UniqueWinEventHook focus_hook(::SetWinEventHook(
      EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT));
  Switch();  // after the hooks: no change in between is missed
  if (ready != nullptr) ::SetEvent(ready);
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kRefreshMessage) {
      profiles_.Refresh();
      ShowInForce();
      continue;
    }
    if (msg.hwnd == nullptr && msg.message == kLookMessage) {
      // Cleared before switching, so activity during the lookup posts another look.
      look_pending_.store(false, std::memory_order_release);
      Switch();
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  in_force_window_ = nullptr;
}

void CALLBACK ForegroundWatch::OnEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
  if (ForegroundWatch* self = g_watch.load(std::memory_order_acquire)) self->Switch();
}

void ForegroundWatch::Switch() {
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  // Focus moves inside one window far more often than the foreground changes: only a new
  // foreground window (or a window handle now of another process) is looked up.
  HWND window = ::GetForegroundWindow();
  DWORD pid = 0;
  if (window != nullptr) ::GetWindowThreadProcessId(window, &pid);
  // The first call always runs, since switches_ is still 0, even for a null foreground.
  if (window == front_window_ && pid == front_pid_ && switches_.load() != 0) return;
  front_window_ = window;
  front_pid_ = pid;
  profiles_.OnForeground(CachedProgramOf(window, pid));
  ::QueryPerformanceCounter(&end);
  last_switch_us_.store(Micros(start, end));
  switches_.fetch_add(1);
  ShowInForce();
}

const std::wstring& ForegroundWatch::CachedProgramOf(HWND window, DWORD pid) {
  for (const KnownWindow& known : known_) {
    // A null window never matches, so it is looked up each time and takes a slot; slots are reused
    // round robin, oldest first.
    if (known.window == window && known.pid == pid && window != nullptr) return known.program;
  }
  KnownWindow& slot = known_[next_known_++ % known_.size()];
  slot = {window, pid, ProgramOfWindow(window)};
  return slot.program;
}

void ForegroundWatch::ShowInForce() {
  std::wstring name = profiles_.ProfileInForce();
  // The text is set only on a change and only once the window exists.
  if (in_force_window_ == nullptr || name == shown_) return;
  ::SetWindowTextW(in_force_window_, name.c_str());
  shown_ = std::move(name);
}

void ForegroundWatch::Refresh() {
  const DWORD id = thread_id_.load(std::memory_order_acquire);
  if (id != 0) ::PostThreadMessageW(id, kRefreshMessage, 0, 0);
}

void ForegroundWatch::OnMouseActivity() {
  const DWORD id = thread_id_.load(std::memory_order_acquire);
  if (id != 0 && !look_pending_.exchange(true, std::memory_order_acq_rel)) {
    // The exchange makes a burst post one look; a failed post clears the flag so the next event
    // retries.
    if (!::PostThreadMessageW(id, kLookMessage, 0, 0)) look_pending_.store(false);
  }
}

void ForegroundWatch::Stop() {
  if (!thread_.joinable()) return;
  ::PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
  thread_.join();
  thread_id_.store(0);
  ForegroundWatch* self = this;
  // The global is cleared only if it still points to this watch.
  g_watch.compare_exchange_strong(self, nullptr);
}

}  // namespace qz::engine::win32
