/*
 * Maps between a slot's stored assignment and positions in its catalogue list, both ways, with the
 * slot's default entry standing for code 0.
 */
#include "settings/catalogue_match.h"

namespace qz {

namespace {

bool ValidSlot(int slot) {
  return slot >= 0 && slot < kSlotCount;
}
bool ValidListIndex(int index) {
  return index >= 0 && index < kCatalogueSize;
}

}  // namespace

bool EntryMatches(int slot, int index, const ButtonAssignment& assignment) {
  if (!ValidSlot(slot) || !ValidListIndex(index)) return false;
  const bool is_default = index == kSlotDefaultEntry[slot];
  // For kButton6 the default is index 0, so code 0 matches only index 0, while a stored -2 fails
  // here and matches no index.
  if (assignment.code == action::kNotRemapped) return is_default;
  if (is_default) return false;
  const CatalogueEntry& entry = kCatalogue[index];
  if (entry.code != assignment.code) return false;
  // Codes other than a key compare by code alone; their stored combo is ignored.
  return entry.code != action::kKeyCombo || entry.combo == assignment.combo;
}

std::optional<ButtonAssignment> AssignmentForChoice(int slot, int index) {
  if (!ValidSlot(slot) || !ValidListIndex(index)) return std::nullopt;
  const CatalogueEntry& entry = kCatalogue[index];
  // The default entry stores 0, not its own code, so EntryMatches finds it again.
  const ActionCode code = index == kSlotDefaultEntry[slot] ? action::kNotRemapped : entry.code;
  return ButtonAssignment{code, entry.combo};
}

}  // namespace qz
