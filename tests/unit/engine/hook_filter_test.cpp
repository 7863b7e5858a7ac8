#include "engine/hook_filter.h"

#include <gtest/gtest.h>

#include "engine/win_codes.h"

namespace qz {
namespace {

using namespace win;

constexpr std::uint32_t kX1 = kXButton1 << 16;
constexpr std::uint32_t kX2 = kXButton2 << 16;

// Every standard message, with the one slot whose remapping swallows it (-1: none).
struct MessageRow {
  const char* name;
  std::uint32_t message;
  std::uint32_t mouse_data;
  int swallowed_by;
};
constexpr MessageRow kMessages[] = {
    {"move", kWmMouseMove, 0, -1},
    {"left down", kWmLButtonDown, 0, kLeftButton},
    {"left up", kWmLButtonUp, 0, kLeftButton},
    {"left double", kWmLButtonDblClk, 0, -1},
    {"right down", kWmRButtonDown, 0, kRightButton},
    {"right up", kWmRButtonUp, 0, kRightButton},
    {"right double", kWmRButtonDblClk, 0, -1},
    {"middle down", kWmMButtonDown, 0, kWheelButton},
    {"middle up", kWmMButtonUp, 0, kWheelButton},
    {"middle double", kWmMButtonDblClk, 0, -1},
    {"wheel", kWmMouseWheel, 0x00780000, -1},
    {"x1 down", kWmXButtonDown, kX1, kButton4},
    {"x1 up", kWmXButtonUp, kX1, kButton4},
    {"x2 down", kWmXButtonDown, kX2, kButton5},
    {"x2 up", kWmXButtonUp, kX2, kButton5},
    {"x1 double", kWmXButtonDblClk, kX1, -1},
    {"horizontal wheel", kWmMouseHWheel, 0xFF880000, -1},
    {"x down without button bits", kWmXButtonDown, 0, -1},
};

// Each message against each slot being the only remapped one (code -2, "No function"), with
// and without the injected marker.
TEST(HookFilter, SwallowsExactlyThePressAndReleaseOfRemappedSlots) {
  for (int remapped = 0; remapped < kSlotCount; ++remapped) {
    AssignmentSet applied;
    applied.StoreEntry(remapped, {action::kNoFunction, {}});
    for (const MessageRow& row : kMessages) {
      const bool expected = row.swallowed_by == remapped;
      EXPECT_EQ(HookSwallows(kHcAction, row.message, row.mouse_data, 0, applied), expected)
          << row.name << " with slot " << remapped << " remapped";
      EXPECT_FALSE(HookSwallows(kHcAction, row.message, row.mouse_data, kInjectedMarker, applied))
          << row.name << ": injected events always pass";
    }
  }
}

TEST(HookFilter, NothingRemappedPassesEverything) {
  AssignmentSet applied;
  for (const MessageRow& row : kMessages) {
    EXPECT_FALSE(HookSwallows(kHcAction, row.message, row.mouse_data, 0, applied)) << row.name;
  }
}

TEST(HookFilter, XButtonsAreToldByTheirBitsAndCodesAreReadEachTime) {
  AssignmentSet applied;
  applied.StoreEntry(kButton4, {action::kKeyCombo, {1, 0x2E}});
  // Only Button 4th remapped: X button 2 passes, X button 1 is swallowed.
  EXPECT_FALSE(HookSwallows(kHcAction, kWmXButtonDown, kX2, 0, applied));
  EXPECT_TRUE(HookSwallows(kHcAction, kWmXButtonDown, kX1, 0, applied));
  // Both bits in one event: either remapped button swallows it.
  EXPECT_TRUE(HookSwallows(kHcAction, kWmXButtonUp, kX1 | kX2, 0, applied));
  // The low word (key state) plays no part.
  EXPECT_FALSE(HookSwallows(kHcAction, kWmXButtonDown, kX2 | 0xFFFF, 0, applied));

  // A new assignment takes effect with the very next event.
  applied.StoreEntry(kButton4, {action::kNotRemapped, {}});
  applied.StoreEntry(kButton5, {action::kForward, {}});
  EXPECT_FALSE(HookSwallows(kHcAction, kWmXButtonDown, kX1, 0, applied));
  EXPECT_TRUE(HookSwallows(kHcAction, kWmXButtonDown, kX2, 0, applied));
}

TEST(HookFilter, OtherHookCodesAndMarkerLookalikesAreHandledExactly) {
  AssignmentSet applied;
  applied.StoreEntry(kLeftButton, {action::kRightClick, {}});
  EXPECT_FALSE(HookSwallows(3 /* HC_NOREMOVE */, kWmLButtonDown, 0, 0, applied));
  EXPECT_TRUE(HookSwallows(kHcAction, kWmLButtonDown, 0, kInjectedMarker + 1, applied));
  EXPECT_TRUE(HookSwallows(kHcAction, kWmLButtonDown, 0, 1, applied));  // another program's
}

}  // namespace
}  // namespace qz
