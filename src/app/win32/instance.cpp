/*
 * Creates and shares the two named events of the single-instance protocol and maps their signals
 * to wake reasons for the running copy's waiter. SetInstanceEvents must come before
 * StartInstanceWaiter, which reads the stored handles when it is built.
 */
#include "app/win32/instance.h"

#include <utility>

#include "app/process_state.h"
#include "app/waiters.h"
#include "winfx/trace.h"

namespace qz {
namespace {
HANDLE g_instance_event = nullptr;
HANDLE g_open_event = nullptr;
// The instance events' places in the waiter's set.
constexpr int kExitEventIndex = 0;
// Both indexes must match the order of the handle vector given to the EventWaiter in
// StartInstanceWaiter.
constexpr int kOpenEventIndex = 1;
}  // namespace

winfx::UniqueHandle CreateResetEvent(const wchar_t* name, bool* existed) {
  winfx::UniqueHandle event(::CreateEventW(nullptr, TRUE, TRUE, name));
  if (!event) winfx::TraceFailure(L"CreateEventW of a named event", ::GetLastError());
  // TraceFailure runs only when event is null, so whenever event is set the last error still comes
  // from CreateEventW.
  const bool already = event && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed) *existed = already;
  // An event that already existed keeps its state; only a new one is reset, so it starts
  // unsignalled.
  if (event && !already) ::ResetEvent(event.get());
  return event;
}

HANDLE InstanceEvent() {
  return g_instance_event;
}
HANDLE OpenEvent() {
  return g_open_event;
}

void SetInstanceEvents(HANDLE instance_event, HANDLE open_event) {
  g_instance_event = instance_event;
  g_open_event = open_event;
}

std::unique_ptr<winfx::EventWaiter> StartInstanceWaiter(std::function<void()> request_exit,
                                                        std::function<void()> show_window) {
  return std::make_unique<winfx::EventWaiter>(
      std::vector<HANDLE>{g_instance_event, g_open_event},
      [exit = std::move(request_exit), show = std::move(show_window)](const auto& wait) {
        RunInstanceWaiter(
            [&] {
              switch (wait()) {
                case kExitEventIndex:
                  return InstanceWake::kExitRequest;
                case kOpenEventIndex:
                  return InstanceWake::kShowRequest;
                case winfx::EventWaiter::kStopped:
                  return InstanceWake::kStopped;
                default:
                  // Any other wait result, such as a failed wait, becomes kFailed.
                  return InstanceWake::kFailed;
              }
            },
            Flags().exit_requested, exit, show);
      });
}

}  // namespace qz
