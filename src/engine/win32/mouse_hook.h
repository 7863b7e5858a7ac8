// The low-level mouse hook: swallows the system's press and release messages of remapped
// buttons (the decision is HookWatch::Decide), and is installed again when the system has
// removed it.
#pragma once

#include <windows.h>

#include "engine/hook_watch.h"
#include "settings/assignment.h"

namespace qz::engine::win32 {

// Installs the hook for all threads of the desktop, reading `applied` at every event and
// deciding through `watch`. Runs on the calling thread, whose message loop must keep running.
// `window` must name an existing window. Returns 1 when a journal hook was installed, which
// this platform family never does, so 0; -1 when SetWindowsHookExW failed (traced; the buttons
// keep their system functions). From here on the hook is wanted, until RemoveHooks.
int InstallHooks(HWND window, const AssignmentSet& applied, HookWatch& watch);
// Removes whatever is installed; the hook is no longer wanted. Safe to call twice, from any
// thread.
void RemoveHooks();
// On the thread that installed the hook: installs it again while it is wanted, a new hook
// first and then the old one removed, so that no event passes undecided in between. Returns
// true when a new hook is in place.
bool ReinstallMouseHook();
// Removes the hook the way the system does when it gives up on a slow hook: the handle is kept
// and nothing else is told. For the end-to-end test of the repair.
void DropMouseHookSilently();
bool MouseHookInstalled();

}  // namespace qz::engine::win32
