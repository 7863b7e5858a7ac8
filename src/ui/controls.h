// Control ids of the property window (dialog 102) and how its rows, slots and combo boxes
// correspond.
#pragma once

#include <array>

#include "settings/assignment.h"

namespace qz::ui {

namespace control {
inline constexpr int kApply = 1001;
inline constexpr int kOk = 1002;
inline constexpr int kCancel = 1003;
inline constexpr int kRestoreDefaults = 1015;
inline constexpr int kMouseControlPanel = 1031;
inline constexpr int kScrollCountMode = 1018;  // radio "scroll count:" (hidden)
inline constexpr int kScrollCount = 1021;      // drop-down list of 1..100 (hidden)
inline constexpr int kScrollPageMode = 1022;   // radio "one page" (hidden)
inline constexpr int kLeftCombo = 1017;
inline constexpr int kRightCombo = 1010;
inline constexpr int kWheelCombo = 1009;
inline constexpr int kButton4Combo = 1008;
inline constexpr int kButton5Combo = 1007;
inline constexpr int kButton6Combo = 1019;  // hidden
}  // namespace control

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
