// The low-level mouse hook: swallows the system's press and release messages of remapped
// buttons (the decision is HookSwallows).
#pragma once

#include <windows.h>

#include "settings/assignment.h"

namespace qz::engine::win32 {

// Installs the hook for all threads of the desktop, reading `applied` at every event. Runs on
// the calling thread, whose message loop must keep running. `window` must name an existing
// window. Returns 1 when a journal hook was installed, which this platform family never does,
// so 0; a failure is silent and leaves the buttons their system functions.
int InstallHooks(HWND window, const AssignmentSet& applied);
// Removes whatever is installed; safe to call twice.
void RemoveHooks();
bool MouseHookInstalled();

}  // namespace qz::engine::win32
