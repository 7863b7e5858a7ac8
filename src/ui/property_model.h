// The property window's rules, without a window: the six slot lists, the enabled and checked
// state of every control that has behaviour, the edited assignment set, Apply/OK/Cancel/Close,
// Restore to default, the hidden wheel-scroll controls and the focus highlight.
//
// The dialog owns no rule: it forwards each notification to the matching On... operation and
// then mirrors Control(id) for the ids in kMirroredControls into its controls.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "settings/assignment.h"
#include "settings/profiles.h"
#include "settings/texts.h"
#include "ui/controls.h"
#include "ui/scene.h"

namespace qz::ui {

// The system's "one page" value of the wheel scroll lines.
inline constexpr std::uint32_t kWheelPageScroll = 0xFFFFFFFFu;

// Where Apply puts its results.
class PropertySettingsPort {
 public:
  virtual ~PropertySettingsPort() = default;
  // The system's wheel scroll lines (a line count or kWheelPageScroll); failures are ignored.
  virtual void SetWheelScrollLines(std::uint32_t lines) = 0;
  // Persists the applied set; false when it could not be stored whole.
  virtual bool SaveAssignments(const AssignmentSet& applied) = 0;
  // Persists the programs' profiles (exactly these, every other program's removed) and puts
  // them in force; false when they could not be stored whole.
  virtual bool SavePrograms(const std::vector<ProgramProfile>& programs) = 0;
};

// What the focus highlight needs from the window.
class PropertyWindowPort {
 public:
  virtual ~PropertyWindowPort() = default;
  // Id of the window's control that has the keyboard focus; 0 when none of them has it.
  virtual int FocusedControl() const = 0;
  // Schedules a repaint of a client area, without erasing the background.
  virtual void InvalidateArea(const Rect& area) = 0;
};

// The state the dialog mirrors into one control.
struct ControlState {
  bool enabled = true;
  bool checked = false;                 // radio buttons
  int selection = -1;                   // lists: selected item, -1 for none
  std::vector<std::wstring> items;      // lists: item texts, in order
  std::vector<std::int32_t> item_data;  // lists: item data, one per item

  bool HasSelection() const {
    return selection >= 0 && selection < static_cast<int>(item_data.size());
  }
};

// What the dialog does after OK, Cancel or a close request.
enum class WindowAction {
  kHide,      // hide the window; the program keeps running
  kLetClose,  // hand the close request to the default processing, which ends the dialog
  kStay,      // leave the window as it is (OK whose save failed: the edits stay to try again)
};

// Controls whose state the model owns, in the order the dialog mirrors them.
inline constexpr std::array<int, 13> kMirroredControls = {
    control::kApplicationCombo, control::kLeftCombo,    control::kRightCombo,
    control::kWheelCombo,       control::kButton4Combo, control::kButton5Combo,
    control::kButton6Combo,     control::kApply,        control::kRestoreDefaults,
    control::kScrollCountMode,  control::kScrollCount,  control::kScrollPageMode,
    control::kRemoveProgram,
};

// Item data of the entries of the profile list that are no program, and of a button list's
// first entry while a program is chosen.
inline constexpr std::int32_t kAllApplicationsItem = -1;
inline constexpr std::int32_t kAddProgramItem = -2;
inline constexpr std::int32_t kAsForAllItem = -1;

class PropertyModel {
 public:
  // `applied` is the process-wide set the engine reads; the model writes it only in OnApply.
  PropertyModel(AssignmentSet& applied, PropertySettingsPort& settings, PropertyWindowPort& window);
  PropertyModel(const PropertyModel&) = delete;
  PropertyModel& operator=(const PropertyModel&) = delete;

  // --- Start-up, in this order ---
  // After the settings store has loaded the applied set: copy it to the edited set; enable
  // "Restore to default" when any loaded code is non-zero.
  void AdoptLoadedSettings();
  // Fills the six slot lists from the catalogue, with the names by catalogue index as the
  // language file left them (TextTables::catalogue_names), and selects each slot's applied
  // entry.
  void FillSlotLists(std::span<const std::wstring> names);
  // Fills the hidden line-count list and sets the two radio buttons from the system value.
  void InitScrollLines(std::uint32_t current_lines);
  // After the layout: where the highlight areas are.
  void SetSceneGeometry(const SceneGeometry& geometry);
  // The texts of the profile list and of "As for all applications" (built-in until set).
  void SetProfileTexts(const std::array<std::wstring, kProfileLabelCount>& texts);
  // The programs' profiles as stored and in force (at start-up and whenever the stored settings
  // were replaced); edits of profiles are discarded and "All applications" is chosen.
  void AdoptPrograms(std::vector<ProgramProfile> programs);
  // Last: SyncCombosFromApplied().

  // --- Notifications ---
  // A slot list's selection changed to `selection` (-1 for none).
  void OnSlotSelChange(int slot, int selection);
  // Applies the edits and saves the applied set. When the save fails, Apply stays enabled (the
  // edits are in use but not stored: Apply tries again) and false is returned.
  bool OnApply();
  // Applies pending edits and hides the window; kStay when their save failed.
  WindowAction OnOK();
  WindowAction OnCancelButton();
  WindowAction OnClose(bool exit_requested);
  void OnRestoreDefaults();
  void OnScrollLinesMode();
  void OnScrollPageMode();
  void OnScrollCountChange(int selection);
  // The profile list's selection changed. True when it is "Add program…": the window then asks
  // for a program (AddProgram); the list keeps showing the profile chosen before.
  bool OnApplicationSelChange(int selection);
  // Chooses the profile of program file `name`, added (without overrides) when no profile's
  // name is the same without regard to case. False, changing nothing, for a name no program
  // file can have.
  bool AddProgram(std::wstring_view name);
  // Removes the chosen program's profile (an edit like any other) and chooses "All
  // applications"; nothing while "All applications" is chosen.
  void OnRemoveProgram();

  // --- Operations offered to the rest of the program ---
  void SyncCombosFromApplied();  // discard the edits
  void UpdateControls();
  void UpdateFocusHighlight();  // on focus gained or lost by any slot list

  // --- State ---
  // One of kMirroredControls; any other id gets an empty state that never changes.
  const ControlState& Control(int control_id) const;
  const AssignmentArray& Edited() const { return edited_; }
  bool ScrollLinesChanged() const { return scroll_lines_changed_; }
  // The programs' profiles with their edits, and the one chosen (null for all applications).
  const std::vector<ProgramProfile>& Programs() const { return programs_; }
  const ProgramProfile* ChosenProgram() const;
  int HighlightRow() const;

 private:
  ControlState& SlotList(int slot) { return slot_lists_[slot]; }
  bool HasPendingEdits() const;
  // Shows profile `index` of programs_ (-1: all applications) in the lists.
  void Choose(int index);
  void FillApplicationList();
  // Whether the slot's edited function in the shown profile is the Left Button's.
  bool MeansLeftButton(int slot) const;

  AssignmentSet& applied_;
  PropertySettingsPort& settings_;
  PropertyWindowPort& window_;

  AssignmentArray edited_{};
  bool scroll_lines_changed_ = false;
  bool unsaved_ = false;  // the last save failed: OK saves again

  std::array<ControlState, kSlotCount> slot_lists_;
  // The lists for all applications, as filled, and their selections while a program is shown.
  std::array<ControlState, kSlotCount> catalogue_lists_;
  std::array<int, kSlotCount> all_selection_{};

  std::vector<ProgramProfile> programs_;          // edited
  std::vector<ProgramProfile> applied_programs_;  // in force and stored
  int chosen_ = -1;                               // index in programs_; -1 all applications
  std::array<std::wstring, kProfileLabelCount> profile_texts_;
  ControlState application_;
  ControlState remove_;
  ControlState apply_;
  ControlState restore_;
  ControlState scroll_count_mode_;
  ControlState scroll_count_;
  ControlState scroll_page_mode_;

  SceneGeometry geometry_;
  mutable std::mutex highlight_mutex_;  // the paint code reads the row
  int highlight_row_ = -1;
};

}  // namespace qz::ui
