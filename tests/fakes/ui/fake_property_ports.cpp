/*
 * Records what the property model asks for: wheel-line changes and assignment saves go into one
 * ordered calls list, program saves into their own list, and text widths come from a fixed width
 * per character.
 */
#include "fakes/ui/fake_property_ports.h"

#include <algorithm>

namespace qz::ui {

void FakePropertySettings::SetWheelScrollLines(std::uint32_t lines) {
  calls.push_back({Call::kSetWheelScrollLines, lines, {}});
}

bool FakePropertySettings::SaveAssignments(const AssignmentSet& applied) {
  // The set is snapshotted at the call, so later changes to it do not alter the record, and the
  // call is logged even when save_fails.
  calls.push_back({Call::kSaveAssignments, 0, applied.Snapshot()});
  return !save_fails;
}

bool FakePropertySettings::SavePrograms(const std::vector<ProgramProfile>& programs) {
  saved_programs.push_back(programs);
  return !programs_save_fails;
}

int FakePropertySettings::SaveCount() const {
  return static_cast<int>(std::count_if(
      calls.begin(), calls.end(), [](const Call& c) { return c.kind == Call::kSaveAssignments; }));
}

int FakeTextMeasurer::TextWidth(std::wstring_view text) const {
  // Counts code units, not glyphs: L"abc" at width 7 measures 21.
  return static_cast<int>(text.size()) * char_width_;
}

}  // namespace qz::ui
