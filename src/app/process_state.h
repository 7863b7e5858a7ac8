// Process-wide flags shared between the user-interface thread, the workers and the hook.
#pragma once

#include <atomic>

#include "settings/assignment.h"

namespace qz {

struct ProcessFlags {
  // Set when "/hide" was given; cleared whenever the window is shown from the tray.
  std::atomic<int> hide_at_start{0};
  // Set once the exit sequence has begun; never reset. Workers ignore wake-ups after it.
  std::atomic<int> exit_requested{0};
};

ProcessFlags& Flags();

// The assignments for all applications; written only on the user-interface thread (settings
// load, Apply).
AssignmentSet& AppliedAssignments();

// The set in force: the applied assignments for all applications with the profile of the
// program in front put over them. What the hook and the engine's threads read; written only by
// the thread that follows the foreground.
AssignmentSet& InForceAssignments();

}  // namespace qz
