// The single-instance protocol over the named events "Local\QZ4D" and "Local\QZ4D_OPEN".
#pragma once

#include <windows.h>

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

}  // namespace qz
