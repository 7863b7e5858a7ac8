/*
 * Checks usage_for_key, which returns the index of the first entry in kKeyUsageTable matching a
 * key code. It also checks the table's layout: zeros below kFirstKeyUsage and two marker entries
 * flagged with bit 31.
 */
#include "device/key_usage.h"

#include <gtest/gtest.h>

namespace qz::device {
namespace {

TEST(KeyUsage, FindsTheFirstUsageOfAKeyCode) {
  struct Case {
    std::uint32_t key;
    int usage;
  };
  const Case cases[] = {
      {0x41, 4},   {0x5A, 29},  {0x31, 30},  {0x30, 39},  {0x0D, 40},  // Enter before keypad Enter
      {0x1B, 41},  {0x08, 42},  {0x09, 43},  {0x20, 44},  {0x70, 58},  {0x7B, 69},
      {0xA2, 224}, {0xA0, 225}, {0xA4, 226}, {0x5B, 227}, {0xA3, 228}, {0xA1, 229},
      {0xA5, 230}, {0x5C, 231}, {0xE0, 0},   {0xE1, 0},   {0, 0},      {0xFFFF, 0},
  };
  // 0xE0 and 0xE1 map to 0 even though entries 165 and 166 hold those values with bit 31 set, so
  // flagged entries never match a key.
  for (const Case& c : cases) EXPECT_EQ(usage_for_key(c.key), c.usage) << std::hex << c.key;
}

TEST(KeyUsage, MarkerEntriesCarryBit31) {
  EXPECT_EQ(kKeyUsageTable[165], 0x800000E0u);
  EXPECT_EQ(kKeyUsageTable[166], 0x800000E1u);
  for (int usage = 0; usage < kFirstKeyUsage; ++usage) EXPECT_EQ(kKeyUsageTable[usage], 0u);
}

}  // namespace
}  // namespace qz::device
