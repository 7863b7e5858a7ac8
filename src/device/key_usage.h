// HID keyboard usages (Keyboard/Keypad page) and the Windows virtual-key codes they carry.
#pragma once

#include <array>
#include <cstdint>

namespace qz::device {

inline constexpr int kFirstKeyUsage = 4;
inline constexpr int kKeyUsageCount = 232;  // usages 0 to 231

// Virtual-key code of each usage; 0 for usages without one. Usages 165 and 166 hold 0xE0
// and 0xE1 with bit 31 set, which no key code matches.
extern const std::array<std::uint32_t, kKeyUsageCount> kKeyUsageTable;

// The first usage from 4 to 231 whose virtual-key code is `key`, or 0.
int usage_for_key(std::uint32_t key);

}  // namespace qz::device
