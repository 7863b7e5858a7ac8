/*
 * Each accessor returns a function-local static, created on its first call and shared
 * process-wide.
 */
#include "app/process_state.h"

namespace qz {

ProcessFlags& Flags() {
  static ProcessFlags flags;
  return flags;
}

AssignmentSet& AppliedAssignments() {
  static AssignmentSet set;
  return set;
}

AssignmentSet& InForceAssignments() {
  static AssignmentSet set;
  return set;
}

}  // namespace qz
