/*
 * Checks the action catalogue table. The end marker must sit at kEndMarkerIndex under the name
 * "qzend", and no earlier entry may carry its code. Selected rows are also spot-checked for their
 * name, action code, modifiers and key, which are compared with the values exactly as stored.
 */
#include "settings/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

TEST(Catalogue, EndsWithMarkerAfter75Entries) {
  EXPECT_EQ(kCatalogue[kEndMarkerIndex].code, action::kEndMarker);
  EXPECT_EQ(std::wstring(kCatalogue[kEndMarkerIndex].default_name), L"qzend");
  for (int i = 0; i < kCatalogueSize; ++i) EXPECT_NE(kCatalogue[i].code, action::kEndMarker) << i;
}

TEST(Catalogue, SpotChecksOfTheTable) {
  struct Row {
    int index;
    const wchar_t* name;
    ActionCode code;
    std::uint32_t modifiers;
    std::uint32_t key;
  };
  const Row rows[] = {
      {0, L"No function", -2, 0, 0},        {7, L"PageDown", 1, 0, 0xE051},
      {19, L"F1", 1, 0, 0x3B},              {28, L"F10", 1, 0, 0x44},
      {32, L"Volumne +", 1, kVirtualKeyFlag, 0xAF},
      {39, L"My computer", 20, 128, 0x12},  {55, L"Flip 3D (Aero)", 1, 9, 0x0F},
      {58, L"Ctrl-C", 1, 1, 0x2E},          {74, L"Quick Office", 38, 38, 0},
  };
  for (const Row& r : rows) {
    const CatalogueEntry& e = kCatalogue[r.index];
    EXPECT_EQ(std::wstring(e.default_name), r.name) << r.index;
    EXPECT_EQ(e.code, r.code) << r.index;
    EXPECT_EQ(e.combo.modifiers, r.modifiers) << r.index;
    EXPECT_EQ(e.combo.key, r.key) << r.index;
  }
}

}  // namespace
}  // namespace qz
