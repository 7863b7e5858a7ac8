#include "app/win32/instance.h"

#include "winfx/trace.h"

namespace qz {
namespace {
HANDLE g_instance_event = nullptr;
HANDLE g_open_event = nullptr;
}  // namespace

winfx::UniqueHandle CreateResetEvent(const wchar_t* name, bool* existed) {
  winfx::UniqueHandle event(::CreateEventW(nullptr, TRUE, TRUE, name));
  if (!event) winfx::TraceFailure(L"CreateEventW of a named event", ::GetLastError());
  const bool already = event && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed) *existed = already;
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

}  // namespace qz
