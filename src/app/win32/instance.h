// The single-instance protocol over the named events "Local\QZ4D" and "Local\QZ4D_OPEN".
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "winfx/event_waiter.h"
#include "winfx/handles.h"

namespace qz {

inline constexpr wchar_t kInstanceEventName[] = L"Local\\QZ4D";
inline constexpr wchar_t kOpenEventName[] = L"Local\\QZ4D_OPEN";
// The running copy's property window (a dialog), as a second start finds it.
inline constexpr wchar_t kWindowCaption[] = L"Orvo mouse driver v1.1";

// Creates a manual-reset event created signalled and reset at once. *existed tells whether
// the name was already taken (another instance created it).
winfx::UniqueHandle CreateResetEvent(const wchar_t* name, bool* existed = nullptr);

// The instance events of the running instance (empty in a second instance).
HANDLE InstanceEvent();
HANDLE OpenEvent();
void SetInstanceEvents(HANDLE instance_event, HANDLE open_event);

// The running copy's waiter on both instance events: `request_exit` on the first "/close",
// `show_window` on each second start, on the waiter's own thread. Destroying it stops and joins
// that thread; it must go before the events are closed.
std::unique_ptr<winfx::EventWaiter> StartInstanceWaiter(std::function<void()> request_exit,
                                                        std::function<void()> show_window);

}  // namespace qz
