#include "device/power_level.h"

#include <cwchar>

namespace qz::device {

std::wstring power_text(int level) {
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], L"power:%d", level);
  return text;
}

std::optional<std::wstring> step_power_level(gmlib& lib, int step) {
  constexpr int kSlot = 0;
  if (lib.device_count() <= 0) return std::nullopt;
  Request reply{};
  // Without a level read from the device there is nothing to step from: writing a level
  // computed from an empty reply would change the device's setting at random.
  if (lib.read_power_level(kSlot, reply) != kOk) return std::nullopt;
  const int level = (reply[2] + step) & kPowerLevelMask;
  std::wstring text = power_text(level);
  lib.clock().sleep_ms(kPowerStepGapMs);
  lib.write_power_level(kSlot, level);
  lib.clock().sleep_ms(kPowerStepGapMs);
  lib.commit_settings(kSlot);
  if (step < 0) lib.clock().sleep_ms(kPowerStepGapMs);
  return text;
}

}  // namespace qz::device
