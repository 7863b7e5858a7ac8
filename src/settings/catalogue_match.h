// How a slot's stored assignment relates to the entries of its list.
#pragma once

#include <optional>

#include "settings/assignment.h"
#include "settings/catalogue.h"

namespace qz {

// True when catalogue entry `index` stands for `assignment` in the list of `slot`:
// - code 0 (not remapped) matches only the slot's own default entry;
// - any other entry matches when its code equals the assignment's and, for code 1 (a key),
//   its modifiers and key both equal the assignment's.
// The default entry never matches a non-zero code: for Button 6th a stored -2 is not shown as
// "No function". Indices outside the list (the end marker included) and slots outside 0..5
// match nothing.
bool EntryMatches(int slot, int index, const ButtonAssignment& assignment);

// The assignment that choosing entry `index` in the list of `slot` gives: the entry's code,
// or 0 for the slot's own default entry, with the entry's KeyCombo in both cases. Empty for an
// index outside the list (no selection) or a slot outside 0..5.
std::optional<ButtonAssignment> AssignmentForChoice(int slot, int index);

}  // namespace qz
