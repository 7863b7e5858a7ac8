// The "LP+" and "LP-" buttons of the property window: step the power level of the device in
// slot 0 by one, wrapping within 0 to 127.
#pragma once

#include <optional>
#include <string>

#include "device/gmlib.h"

namespace qz::device {

inline constexpr int kPowerUp = 1;     // "LP+" (control 1011)
inline constexpr int kPowerDown = -1;  // "LP-" (control 1012)
inline constexpr int kPowerLevelMask = 127;
inline constexpr int kPowerStepGapMs = 8;

// "power:%d" with the level.
std::wstring power_text(int level);

// Reads the level, writes level + step, commits. Returns the text for the "power:" static
// (control 1013), or nothing when no device is registered or its level could not be read;
// then nothing is written to the device and the text stays as it is.
std::optional<std::wstring> step_power_level(gmlib& lib, int step);

}  // namespace qz::device
