// Fakes of the property window's seams: they record what the model asks of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/assignment.h"
#include "ui/layout.h"
#include "ui/property_model.h"

namespace qz::ui {

class FakePropertySettings : public PropertySettingsPort {
 public:
  struct Call {
    enum Kind { kSetWheelScrollLines, kSaveAssignments } kind;
    std::uint32_t lines = 0;  // kSetWheelScrollLines
    AssignmentArray saved{};  // kSaveAssignments: the set as it was when saved
  };

  void SetWheelScrollLines(std::uint32_t lines) override;
  bool SaveAssignments(const AssignmentSet& applied) override;
  bool SavePrograms(const std::vector<ProgramProfile>& programs) override;

  int SaveCount() const;
  std::vector<Call> calls;
  bool save_fails = false;  // the store cannot be written
  // Each SavePrograms, with the programs it was given.
  std::vector<std::vector<ProgramProfile>> saved_programs;
  bool programs_save_fails = false;
};

class FakePropertyWindow : public PropertyWindowPort {
 public:
  int FocusedControl() const override { return focused; }
  void InvalidateArea(const Rect& area) override { invalidated.push_back(area); }

  int focused = 0;
  std::vector<Rect> invalidated;
};

// A fixed width per character, like a monospaced font.
class FakeTextMeasurer : public TextMeasurer {
 public:
  explicit FakeTextMeasurer(int char_width) : char_width_(char_width) {}
  int TextWidth(std::wstring_view text) const override;

 private:
  int char_width_;
};

}  // namespace qz::ui
