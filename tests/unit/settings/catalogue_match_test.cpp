#include "settings/catalogue_match.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

std::vector<int> MatchingEntries(int slot, const ButtonAssignment& a) {
  std::vector<int> out;
  for (int i = -1; i <= kCatalogueEntries; ++i) {
    if (EntryMatches(slot, i, a)) out.push_back(i);
  }
  return out;
}

TEST(CatalogueMatch, StoredAssignmentShowsTheRightEntry) {
  struct Case {
    int slot;
    ButtonAssignment stored;
    std::vector<int> shown;
  };
  const Case cases[] = {
      // Code 0 shows the slot's own default entry.
      {kLeftButton, {0, {0, 0}}, {1}},
      {kButton4, {0, {0, 0}}, {4}},
      {kButton6, {0, {0, 0}}, {0}},
      {kButton6, {0, {1, 0x2E}}, {0}},  // the combo of an unmapped slot does not matter
      // The default entry stands for code 0 only, never for its own code.
      {kLeftButton, {-2, {0, 0}}, {0}},
      {kButton6, {-2, {0, 0}}, {}},
      {kRightButton, {41, {0, 0}}, {1}},
      {kRightButton, {42, {0, 0}}, {}},
      // Code 1 needs both modifiers and key.
      {kButton4, {1, {1, 0x1E}}, {56}},
      {kButton4, {1, {1, 0x1F}}, {69}},
      {kButton4, {1, {1, 0x99}}, {}},
      {kButton4, {1, {2, 0}}, {14}},
      {kButton4, {1, {0, 0xE037}}, {47}},
      {kButton4, {1, {4, 0xE037}}, {48}},
      {kButton5, {1, {kVirtualKeyFlag, 0xAF}}, {32}},
      {kButton5, {1, {0, 0xAF}}, {}},  // same key number as a scan code is another key
      // Other codes ignore the stored combo.
      {kWheelButton, {20, {0, 0}}, {39}},
      {kWheelButton, {38, {7, 7}}, {74}},
      // Codes that no entry carries, and the end marker, show nothing.
      {kWheelButton, {21, {0, 0}}, {}},
      {kWheelButton, {-1, {0xFFFFFFFFu, 0}}, {}},
      {kWheelButton, {0x7FFFFFFF, {0, 0}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchingEntries(c.slot, c.stored), c.shown)
        << "slot " << c.slot << " code " << c.stored.code << " mod " << c.stored.combo.modifiers
        << " key " << c.stored.combo.key;
  }
}

TEST(CatalogueMatch, ChoosingAnEntryGivesItsAssignment) {
  struct Case {
    int slot, index;
    ButtonAssignment expected;
  };
  const Case cases[] = {
      {kButton6, 0, {0, {0, 0}}},       // "No function" is Button 6th's default
      {kLeftButton, 0, {-2, {0, 0}}},   // elsewhere it takes the button away
      {kLeftButton, 1, {0, {0, 0}}},    // "Left Button" is the left slot's default
      {kRightButton, 1, {41, {0, 0}}},  // the right button then clicks left
      {kRightButton, 2, {0, {0, 0}}},
      {kButton4, 4, {0, {0, 0}}},
      {kButton5, 4, {45, {0, 0}}},
      {kButton4, 58, {1, {1, 0x2E}}},
      {kWheelButton, 39, {20, {128, 0x12}}},  // stored-only combos are kept with the code
      {kButton6, 74, {38, {38, 0}}},
  };
  for (const Case& c : cases) {
    const auto chosen = AssignmentForChoice(c.slot, c.index);
    ASSERT_TRUE(chosen.has_value()) << c.slot << "/" << c.index;
    EXPECT_EQ(*chosen, c.expected) << c.slot << "/" << c.index;
  }
}

TEST(CatalogueMatch, NoSelectionOrForeignSlotGivesNothing) {
  EXPECT_FALSE(AssignmentForChoice(kLeftButton, -1));  // a list without selection
  EXPECT_FALSE(AssignmentForChoice(kLeftButton, kEndMarkerIndex));
  EXPECT_FALSE(AssignmentForChoice(kLeftButton, 1000));
  EXPECT_FALSE(AssignmentForChoice(-1, 0));
  EXPECT_FALSE(AssignmentForChoice(kSlotCount, 0));
  EXPECT_TRUE(MatchingEntries(-1, {0, {0, 0}}).empty());
  EXPECT_TRUE(MatchingEntries(kSlotCount, {41, {0, 0}}).empty());
}

TEST(CatalogueMatch, EveryChoiceShowsItsOwnEntryAgain) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (int index = 0; index < kCatalogueSize; ++index) {
      const auto chosen = AssignmentForChoice(slot, index);
      ASSERT_TRUE(chosen.has_value());
      EXPECT_TRUE(EntryMatches(slot, index, *chosen)) << slot << "/" << index;
    }
  }
}

}  // namespace
}  // namespace qz
