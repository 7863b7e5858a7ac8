/*
 * Turns mouse reports into ButtonActions calls: tilt reports pass straight through without the
 * lock, while button reports are compared with the previous state and each changed slot is pressed
 * or released. Press records in held_ what it started so that Release ends exactly that.
 */
#include "engine/dispatcher.h"

namespace qz {

void Dispatcher::DispatchReport(DeviceReport report) {
  if (report.kind == kReportTilt) {
    // The byte is read as signed, so 0xFF becomes -1.
    actions_.Tilt(static_cast<std::int8_t>(report.value));
    return;
  }
  if (report.kind != kReportButtons) return;
  std::lock_guard<std::mutex> lock(entry_);
  const std::uint8_t previous = previous_.exchange(report.value, std::memory_order_acq_rel);
  // E.g. previous 0b101, now 0b110: changed is 0b011, so slot 0 is released and then slot 1
  // pressed.
  const std::uint8_t changed = previous ^ report.value;
  if (changed == 0) return;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << slot);
    if ((changed & bit) == 0) continue;
    if ((report.value & bit) != 0) {
      Press(slot);
    } else {
      Release(slot);
    }
  }
}

void Dispatcher::Press(int slot) {
  const ButtonAssignment a = applied_.Read(slot);
  Held& held = held_[slot];  // empty: the slot's edges alternate
  const ActionCode code = a.code;
  if (code == action::kKeyCombo) {
    held = {Held::Kind::kKeys, code, a.combo};
    actions_.KeyCombo(a.combo, true);
  } else if (code >= action::kLeftClick && code <= action::kBackward) {
    held = {Held::Kind::kMouseButton, code, {}};
    actions_.MouseButton(code, true);
  } else if (code == action::kDoubleClick) {
    actions_.DoubleClick();
  } else if (code >= action::kMyComputer) {
    held = {Held::Kind::kCommand, code, {}};
    actions_.Command(code, true);
  }
}

void Dispatcher::Release(int slot) {
  const Held held = held_[slot];
  // Cleared first so that a later release, or ReleaseAll, cannot end the same action twice.
  held_[slot] = {};
  switch (held.kind) {
    case Held::Kind::kKeys:
      actions_.KeyCombo(held.combo, false);
      break;
    case Held::Kind::kMouseButton:
      actions_.MouseButton(held.code, false);
      break;
    case Held::Kind::kCommand:
      actions_.Command(held.code, false);
      break;
    case Held::Kind::kNothing:
      break;
  }
}

void Dispatcher::ReleaseAll() {
  std::lock_guard<std::mutex> lock(entry_);
  for (int slot = 0; slot < kSlotCount; ++slot) Release(slot);
}

}  // namespace qz
