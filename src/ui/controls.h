// The property window's (dialog 102) controls as the model knows them, and how its rows, slots
// and combo boxes correspond. The ids themselves have one home, program/resource.h, which the
// resource script uses too; the build checks that the script holds every control named here.
#pragma once

#include <array>
#include <cstddef>

#include "program/resource.h"
#include "settings/assignment.h"
#include "settings/language.h"

namespace qz::ui {

namespace control {
inline constexpr int kApply = IDC_APPLY;
inline constexpr int kOk = IDC_OK;
inline constexpr int kCancel = IDC_CANCEL;
inline constexpr int kRestoreDefaults = IDC_RESTORE;
inline constexpr int kMouseControlPanel = IDC_MOUSE_PANEL;
inline constexpr int kScrollCountMode = IDC_SCROLL_COUNT_MODE;  // radio "scroll count:" (hidden)
inline constexpr int kScrollCount = IDC_SCROLL_COUNT;           // drop-down list of 1..100 (hidden)
inline constexpr int kScrollPageMode = IDC_SCROLL_PAGE_MODE;    // radio "one page" (hidden)
inline constexpr int kLeftCombo = IDC_COMBO_LB;
inline constexpr int kRightCombo = IDC_COMBO_RB;
inline constexpr int kWheelCombo = IDC_COMBO_MB;
inline constexpr int kButton4Combo = IDC_COMBO_B4;
inline constexpr int kButton5Combo = IDC_COMBO_B5;
inline constexpr int kButton6Combo = IDC_COMBO_B6;         // hidden
inline constexpr int kApplicationCombo = IDC_APPLICATION;  // the profile being edited
inline constexpr int kRemoveProgram = IDC_REMOVE_PROGRAM;  // removes the chosen program's profile
}  // namespace control

// Every control the model keeps a state of.
inline constexpr std::array<int, 16> kModelControls = {control::kApply,
                                                       control::kOk,
                                                       control::kCancel,
                                                       control::kRestoreDefaults,
                                                       control::kMouseControlPanel,
                                                       control::kScrollCountMode,
                                                       control::kScrollCount,
                                                       control::kScrollPageMode,
                                                       control::kLeftCombo,
                                                       control::kRightCombo,
                                                       control::kWheelCombo,
                                                       control::kButton4Combo,
                                                       control::kButton5Combo,
                                                       control::kButton6Combo,
                                                       control::kApplicationCombo,
                                                       control::kRemoveProgram};

namespace checks {
constexpr bool Contains(const std::array<int, kModelControls.size()>& ids, int id) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}
constexpr bool Distinct(const std::array<int, kModelControls.size()>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j)
      if (ids[i] == ids[j]) return false;
  return true;
}
constexpr bool LabelsAreModelControls() {
  for (int id : kUiLabelControlIds)
    if (!Contains(kModelControls, id)) return false;
  return true;
}
}  // namespace checks
static_assert(checks::Distinct(kModelControls), "two of the model's controls share an id");
static_assert(checks::LabelsAreModelControls(),
              "a language key (bt_str0..4) names a control the model does not have");

// The slot combo box of each ButtonSlot.
inline constexpr std::array<int, kSlotCount> kSlotCombo = {
    control::kLeftCombo,    control::kRightCombo,   control::kWheelCombo,
    control::kButton4Combo, control::kButton5Combo, control::kButton6Combo,
};

// Screen rows follow the picture of the mouse, slots follow the registry: row 4 is the upper
// side button (Button 5th), row 5 the lower one (Button 4th). Button 6th has no row.
inline constexpr int kRowCount = 5;
inline constexpr std::array<int, kRowCount> kRowSlot = {kLeftButton, kRightButton, kWheelButton,
                                                        kButton5, kButton4};
inline constexpr std::array<int, kRowCount> kRowCombo = {
    control::kLeftCombo, control::kRightCombo, control::kWheelCombo, control::kButton5Combo,
    control::kButton4Combo};

// The slot combo boxes in the order in which start-up fills them; the first is also the one
// whose texts are measured for the drop-down width.
inline constexpr std::array<int, kSlotCount> kFillOrder = {kLeftButton,  kButton5,     kButton4,
                                                           kRightButton, kWheelButton, kButton6};

// Index of the slot whose combo box has this id, or -1.
constexpr int SlotOfCombo(int control_id) {
  for (int s = 0; s < kSlotCount; ++s)
    if (kSlotCombo[s] == control_id) return s;
  return -1;
}

// Row (0..4) whose combo box has this id, or -1 (also for the hidden Button 6th list).
constexpr int RowOfCombo(int control_id) {
  for (int r = 0; r < kRowCount; ++r)
    if (kRowCombo[r] == control_id) return r;
  return -1;
}

}  // namespace qz::ui
