/*
 * Turns raw-input records into button states and tilt notches. OnRecord checks sizes and reads
 * fields at raw_layout offsets. OnMouse applies a mouse record through ApplyRawMouse, and
 * OnVendorReport applies Button 6th from vendor reports. Each resulting state is handed to the
 * button queue and becomes state_, which the next record starts from. After each hand-off,
 * releases of watched slots go to the hook watch, and horizontal wheel notches go to the tilt
 * mailbox.
 */
#include "engine/raw_input.h"

#include <algorithm>
#include <cstring>

#include "engine/win_codes.h"

namespace qz {
namespace {

struct FlagRow {
  int slot;
  std::uint16_t down;
  std::uint16_t up;
  std::uint32_t bit;
};
// The bit is the slot's bit in RawButtonState: bit n is slot n.
constexpr FlagRow kFlagRows[] = {
    {kLeftButton, win::kRiMouseLeftDown, win::kRiMouseLeftUp, 0x01},
    {kRightButton, win::kRiMouseRightDown, win::kRiMouseRightUp, 0x02},
    {kWheelButton, win::kRiMouseMiddleDown, win::kRiMouseMiddleUp, 0x04},
    {kButton5, win::kRiMouseButton5Down, win::kRiMouseButton5Up, 0x10},
    {kButton4, win::kRiMouseButton4Down, win::kRiMouseButton4Up, 0x08},
};

constexpr std::uint8_t kVendorMarker = 0x12;
constexpr std::uint32_t kButton6Bit = 0x20;
constexpr std::size_t kVendorReportMinimum = 5;

// Copies the bytes, so an offset of any alignment can be read; every caller first checks that the
// record reaches offset plus sizeof(T).
template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

}  // namespace

std::int32_t NotchesFromDelta(std::int16_t delta) {
  // Integer division truncates toward zero: three times kWheelDelta gives 3, and less than one
  // kWheelDelta gives 0.
  return std::clamp<std::int32_t>(delta / win::kWheelDelta, -127, 127);
}

RawMouseEffect ApplyRawMouse(std::uint32_t state, const RawMouseRecord& record,
                             const AssignmentSet& applied) {
  RawMouseEffect effect;
  if (record.extra_info != kInjectedMarker) {
    std::uint32_t downs = 0;
    std::uint32_t ups = 0;
    for (const FlagRow& row : kFlagRows) {
      if ((record.button_flags & row.down) != 0 && applied.Code(row.slot) != action::kNotRemapped) {
        downs |= row.bit;
      }
      if ((record.button_flags & row.up) != 0) ups |= row.bit;
    }
    std::uint32_t current = state;
    // Pressed again while held: the release was lost, so it is handed on before the press.
    if ((downs & state) != 0) effect.states[effect.state_count++] = current = state & ~downs;
    // The system reports a button's press before its release when both are in one record.
    const std::uint32_t pressed = current | downs;
    const std::uint32_t released = pressed & ~ups;
    // Trace with Left remapped: held (state 1), with down and up in one record, gives 0, then 1,
    // then 0. Pressed from 0 with down and up gives 1, then 0. A down only from 0 gives just 1.
    if ((downs & ups) != 0) effect.states[effect.state_count++] = current = pressed;
    if (released != current) effect.states[effect.state_count++] = released;
  }
  if ((record.button_flags & win::kRiMouseHWheel) != 0) {
    effect.tilt = true;
    effect.notches = NotchesFromDelta(record.button_data);
  }
  return effect;
}

VendorEffect ApplyVendorReport(std::uint32_t state, std::span<const std::uint8_t> report) {
  VendorEffect effect;
  effect.state = state;
  // The three byte reads at indexes 1, 3 and 4 are covered by the five-byte minimum.
  if (report.size() < kVendorReportMinimum || report[1] != kVendorMarker ||
      report[3] != kReportButtons) {
    return effect;
  }
  effect.button_report = true;
  // Only Button 6th's bit changes; the other buttons keep theirs.
  effect.state = (report[4] & kButton6Bit) != 0 ? (state | kButton6Bit) : (state & ~kButton6Bit);
  effect.changed = effect.state != state;
  return effect;
}

void TiltMailbox::Put(std::int32_t notches) {
  // The notches are stored before the worker is woken, so a woken worker's Take finds them.
  notches_.exchange(notches, std::memory_order_acq_rel);
  wake_.Raise();
}

void RawInputIntake::HandOff(std::uint32_t state) {
  state_.store(state, std::memory_order_relaxed);
  // Only bits 0..7 of the state travel in the report byte.
  buttons_.Push({kReportButtons, static_cast<std::uint8_t>(state)});
}

void RawInputIntake::OnMouse(const RawMouseRecord& record) {
  std::uint32_t state = ButtonState();
  const RawMouseEffect effect = ApplyRawMouse(state, record, applied_);
  for (int i = 0; i < effect.state_count; ++i) {
    HandOff(effect.states[i]);
    // Bit n is slot n; the bits of the standard buttons come only from remapped presses.
    const std::uint32_t released = state & ~effect.states[i];
    state = effect.states[i];
    if (hook_watch_ == nullptr) continue;
    for (int slot = 0; slot < HookWatch::kWatchedSlots; ++slot) {
      if ((released & (1u << slot)) != 0) hook_watch_->OnRawRelease(slot);
    }
  }
  if (effect.tilt) tilt_.Put(effect.notches);
}

void RawInputIntake::OnVendorReport(std::span<const std::uint8_t> report) {
  const VendorEffect effect = ApplyVendorReport(ButtonState(), report);
  // A report that repeats Button 6th's current state hands nothing on.
  if (effect.changed) HandOff(effect.state);
}

void RawInputIntake::OnRecord(std::span<const std::uint8_t> record) {
  namespace L = raw_layout;
  // A record shorter than the header cannot hold a type.
  if (record.size() >= kMaxRawRecordSize || record.size() < L::kHeaderSize) return;
  const std::uint32_t type = ReadAt<std::uint32_t>(record, L::kTypeOffset);
  if (type == win::kRimTypeMouse) {
    if (record.size() < L::kMouseRecordSize) return;
    RawMouseRecord mouse;
    mouse.button_flags = ReadAt<std::uint16_t>(record, L::kMouseButtonFlags);
    mouse.button_data = ReadAt<std::int16_t>(record, L::kMouseButtonData);
    mouse.extra_info = ReadAt<std::uint32_t>(record, L::kMouseExtraInfo);
    OnMouse(mouse);
  } else if (type == win::kRimTypeHid) {
    if (record.size() < L::kHidDataOffset) return;
    const std::size_t report_size = ReadAt<std::uint32_t>(record, L::kHidSizeOffset);
    const std::size_t count = ReadAt<std::uint32_t>(record, L::kHidCountOffset);
    // A zero report size would divide by zero below.
    if (report_size == 0) return;
    // Every whole report that the record holds, in order; sizes come from the record itself and
    // are trusted only as far as its bytes go.
    const std::size_t room = (record.size() - L::kHidDataOffset) / report_size;
    // A record with 40 data bytes, report size 8 and count 10 yields 5 reports; the count is never
    // trusted past the bytes present.
    const std::size_t reports = std::min(count, room);
    for (std::size_t i = 0; i < reports; ++i) {
      OnVendorReport(record.subspan(L::kHidDataOffset + i * report_size, report_size));
    }
  }
}

}  // namespace qz
