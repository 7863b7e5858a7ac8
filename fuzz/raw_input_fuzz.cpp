// Raw mouse records and raw HID records of any size and content through the raw-input side,
// with the button states it hands off run through the dispatcher into a recording sink.
//
// Input (FuzzedDataProvider): the capacity of the button queue, then a list of steps: change a
// slot's assignment, a raw mouse record (laid out as the system delivers it, of any size), a raw
// HID record (any report size and count, any reports), a record of free-form bytes, a report of
// the mouse's own, or running the queued reports. After the steps every button is released.
//
// Checked after every record: the button state follows the rules of the raw-input side (a press
// counts only for a remapped slot, a release always, injected records change nothing, a vendor
// report moves only Button 6th, ignored records change nothing), a click inside one record hands
// off two states, tilt notches stay in range. Checked throughout: whatever the dispatcher pressed
// through the sink is released no more often than pressed, and nothing is left down once the
// buttons are up.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/raw_input.h"
#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"
#include "fuzz_check.h"
#include "settings/assignment.h"

namespace {

namespace L = qz::raw_layout;
using qz::win::kRimTypeHid;
using qz::win::kRimTypeMouse;

constexpr std::uint32_t kButtonBits = 0x3F;
constexpr std::uint32_t kButton6Bit = 0x20;
constexpr std::size_t kMaxRecord = qz::kMaxRawRecordSize + 100;

// The down and up flags of the buttons that raw mouse records carry, by slot (Button 6th has
// none: only the mouse's vendor report moves it).
struct SlotFlags {
  std::uint16_t down;
  std::uint16_t up;
};
constexpr SlotFlags kSlotFlags[5] = {
    {qz::win::kRiMouseLeftDown, qz::win::kRiMouseLeftUp},
    {qz::win::kRiMouseRightDown, qz::win::kRiMouseRightUp},
    {qz::win::kRiMouseMiddleDown, qz::win::kRiMouseMiddleUp},
    {qz::win::kRiMouseButton4Down, qz::win::kRiMouseButton4Up},
    {qz::win::kRiMouseButton5Down, qz::win::kRiMouseButton5Up},
};
constexpr std::uint16_t kAllUps = qz::win::kRiMouseLeftUp | qz::win::kRiMouseRightUp |
                                  qz::win::kRiMouseMiddleUp | qz::win::kRiMouseButton4Up |
                                  qz::win::kRiMouseButton5Up;

constexpr qz::ActionCode kCodes[] = {
    qz::action::kNotRemapped, qz::action::kNoFunction,  qz::action::kKeyCombo,
    qz::action::kLeftClick,   qz::action::kRightClick,  qz::action::kMiddleClick,
    qz::action::kForward,     qz::action::kBackward,    qz::action::kDoubleClick,
    qz::action::kCalculator,  qz::action::kCloseWindow, qz::action::kNextWindow,
    qz::action::kMagnifier,   qz::action::kQuickOffice, qz::action::kWord,
};

template <typename T>
T ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

template <typename T>
void WriteAt(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// The engine and its fakes, and the tally of what the sink saw pressed.
class Rig {
 public:
  explicit Rig(std::size_t queue_capacity)
      : engine_(applied_, qz::EngineSeams{sink_, sleeper_, launcher_, desktop_, desktop_, ui_},
                qz::EngineSignals{buttons_, tilt_, switching_}, queue_capacity),
        capacity_(queue_capacity == 0 ? 1 : queue_capacity) {}

  qz::AssignmentSet& applied() { return applied_; }
  qz::Engine& engine() { return engine_; }
  std::size_t capacity() const { return capacity_; }

  // Counts, per key or button, presses minus releases of the records sent since the last call.
  void Tally() {
    const std::vector<qz::InputRecord> records = sink_.Records();
    for (; seen_ < records.size(); ++seen_) {
      bool down = false;
      const std::string control = qz::fakes::ControlOf(records[seen_], &down);
      int& held = held_[control];
      held += down ? 1 : -1;
      QZ_FUZZ_CHECK(held >= 0, "nothing is released more often than it was pressed");
    }
  }
  bool NothingHeld() const {
    for (const auto& [control, held] : held_) {
      if (held != 0) return false;
    }
    return true;
  }
  std::size_t Sent() const { return sink_.Records().size(); }

 private:
  qz::AssignmentSet applied_;
  qz::fakes::RecordingSink sink_;
  qz::fakes::FakeSleeper sleeper_;
  qz::fakes::RecordingLauncher launcher_;
  qz::fakes::FakeDesktop desktop_;
  qz::fakes::RecordingUi ui_;
  qz::LocalSignal buttons_;
  qz::LocalSignal tilt_;
  qz::LocalSignal switching_;
  qz::Engine engine_;
  std::size_t capacity_;
  std::size_t seen_ = 0;
  std::map<std::string, int> held_;
};

std::uint32_t RemappedBits(const qz::AssignmentSet& applied) {
  std::uint32_t bits = 0;
  for (int slot = 0; slot < 5; ++slot) {
    if (applied.Code(slot) != qz::action::kNotRemapped) bits |= 1u << slot;
  }
  return bits;
}

void CheckTilt(qz::TiltMailbox& tilt, bool wheel, std::int16_t delta) {
  const std::int32_t notches = tilt.Take();
  if (!wheel) {
    QZ_FUZZ_CHECK(notches == 0, "no horizontal wheel, no tilt");
    return;
  }
  QZ_FUZZ_CHECK(notches >= -127 && notches <= 127, "tilt notches stay within -127..127");
  QZ_FUZZ_CHECK(std::abs(notches) * qz::win::kWheelDelta <= std::abs(std::int32_t{delta}),
                "tilt notches are whole notches of the delta");
  QZ_FUZZ_CHECK(notches == 0 || (notches > 0) == (delta > 0), "tilt notches keep the sign");
}

// One record through the raw-input side, and the rules its outcome must follow.
void Feed(Rig& rig, const std::vector<std::uint8_t>& record) {
  qz::Engine& engine = rig.engine();
  qz::RawInputIntake& intake = engine.intake();
  const std::uint32_t before = intake.ButtonState();
  const std::uint32_t remapped = RemappedBits(rig.applied());
  const std::size_t queued_before = engine.queue().Size();
  const std::size_t room = rig.capacity() - queued_before;

  intake.OnRecord(record);

  const std::uint32_t after = intake.ButtonState();
  const std::size_t queued = engine.queue().Size() - queued_before;
  QZ_FUZZ_CHECK((after & ~kButtonBits) == 0, "the button state has bits 0 to 5 only");
  QZ_FUZZ_CHECK(engine.queue().Size() <= rig.capacity(), "the queue keeps its capacity");

  const std::size_t size = record.size();
  const bool in_bounds = size >= L::kHeaderSize && size < qz::kMaxRawRecordSize;
  const std::uint32_t type = size >= 4 ? ReadAt<std::uint32_t>(record, L::kTypeOffset) : ~0u;

  if (in_bounds && type == kRimTypeMouse && size >= L::kMouseRecordSize) {
    const auto flags = ReadAt<std::uint16_t>(record, L::kMouseButtonFlags);
    const auto delta = ReadAt<std::int16_t>(record, L::kMouseButtonData);
    const auto extra = ReadAt<std::uint32_t>(record, L::kMouseExtraInfo);
    CheckTilt(engine.tilt(), (flags & qz::win::kRiMouseHWheel) != 0, delta);
    if (extra == qz::kInjectedMarker) {
      QZ_FUZZ_CHECK(after == before && queued == 0, "an injected record changes no button");
      return;
    }
    QZ_FUZZ_CHECK((after & kButton6Bit) == (before & kButton6Bit),
                  "a mouse record leaves Button 6th alone");
    std::uint32_t downs = 0;
    std::uint32_t ups = 0;
    for (int slot = 0; slot < 5; ++slot) {
      const std::uint32_t bit = 1u << slot;
      const bool down = (flags & kSlotFlags[slot].down) != 0 && (remapped & bit) != 0;
      const bool up = (flags & kSlotFlags[slot].up) != 0;
      const std::uint32_t want = up ? 0 : down ? bit : (before & bit);
      QZ_FUZZ_CHECK((after & bit) == want,
                    "a press counts for a remapped slot only, a release always");
      if (down) downs |= bit;
      if (up) ups |= bit;
    }
    // The hand-offs: a press of a button still counted down hands off its lost release first;
    // a press and release inside one record hand off the press; then the end state, when it
    // differs from the last state handed off.
    std::uint32_t last = before & ~downs;
    std::size_t expected = (downs & before) != 0 ? 1 : 0;
    if ((downs & ups) != 0) {
      last |= downs;
      ++expected;
    }
    if (after != last) ++expected;
    if (room >= 3) {
      QZ_FUZZ_CHECK(queued == expected, "a lost release, a click's press, then the end state");
    }
    return;
  }

  CheckTilt(engine.tilt(), false, 0);
  if (in_bounds && type == kRimTypeHid && size >= L::kHidDataOffset) {
    const std::size_t report_size = ReadAt<std::uint32_t>(record, L::kHidSizeOffset);
    const std::size_t count = ReadAt<std::uint32_t>(record, L::kHidCountOffset);
    std::size_t reports = 0;
    if (report_size != 0) reports = std::min(count, (size - L::kHidDataOffset) / report_size);
    // The last whole button report decides Button 6th; nothing else moves.
    std::uint32_t want = before;
    for (std::size_t i = 0; i < reports; ++i) {
      const std::uint8_t* r = record.data() + L::kHidDataOffset + i * report_size;
      if (report_size >= 5 && r[1] == 0x12 && r[3] == qz::kReportButtons) {
        want = (r[4] & kButton6Bit) != 0 ? (before | kButton6Bit) : (before & ~kButton6Bit);
      }
    }
    QZ_FUZZ_CHECK(after == want, "a vendor record moves Button 6th only, as its last report says");
    QZ_FUZZ_CHECK(queued <= reports, "no more hand-offs than reports");
    return;
  }
  QZ_FUZZ_CHECK(after == before && queued == 0, "an ignored record changes nothing");
}

std::vector<std::uint8_t> MouseRecord(FuzzedDataProvider& in) {
  const int tail = in.ConsumeIntegralInRange<int>(-static_cast<int>(L::kMouseRecordSize), 16);
  std::vector<std::uint8_t> record(
      static_cast<std::size_t>(static_cast<int>(L::kMouseRecordSize) + tail));
  WriteAt<std::uint32_t>(record, L::kTypeOffset, kRimTypeMouse);
  WriteAt<std::uint16_t>(record, L::kMouseButtonFlags, in.ConsumeIntegral<std::uint16_t>());
  WriteAt<std::int16_t>(record, L::kMouseButtonData, in.ConsumeIntegral<std::int16_t>());
  WriteAt<std::uint32_t>(
      record, L::kMouseExtraInfo,
      in.ConsumeBool() ? qz::kInjectedMarker : in.ConsumeIntegral<std::uint32_t>());
  return record;
}

std::vector<std::uint8_t> HidRecord(FuzzedDataProvider& in) {
  const std::uint32_t report_size = in.ConsumeBool()
                                        ? in.ConsumeIntegralInRange<std::uint32_t>(0, 40)
                                        : in.ConsumeIntegral<std::uint32_t>();
  const std::uint32_t count = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 8)
                                               : in.ConsumeIntegral<std::uint32_t>();
  std::vector<std::uint8_t> record(L::kHidDataOffset);
  WriteAt<std::uint32_t>(record, L::kTypeOffset, kRimTypeHid);
  WriteAt<std::uint32_t>(record, L::kHidSizeOffset, report_size);
  WriteAt<std::uint32_t>(record, L::kHidCountOffset, count);
  const std::vector<std::uint8_t> body =
      in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, kMaxRecord));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t capacity = in.ConsumeIntegral<std::uint8_t>();
  Rig rig(capacity >= 0xF0 ? qz::ReportQueue::kDefaultCapacity : capacity % 16 + 1);
  qz::Engine& engine = rig.engine();

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: {
        const int slot = in.ConsumeIntegralInRange<int>(0, qz::kSlotCount - 1);
        qz::ButtonAssignment a;
        a.code =
            in.ConsumeBool() ? in.PickValueInArray(kCodes) : in.ConsumeIntegral<qz::ActionCode>();
        a.combo.modifiers = in.ConsumeIntegral<std::uint32_t>();
        a.combo.key = in.ConsumeIntegral<std::uint32_t>();
        rig.applied().StoreEntry(slot, a);
        break;
      }
      case 1:
        Feed(rig, MouseRecord(in));
        break;
      case 2:
        Feed(rig, HidRecord(in));
        break;
      case 3:
        Feed(rig,
             in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, kMaxRecord)));
        break;
      case 4:
        engine.OnDeviceReport(
            {in.ConsumeBool() ? qz::kReportButtons : in.ConsumeIntegral<std::uint8_t>(),
             in.ConsumeIntegral<std::uint8_t>()});
        break;
      default:
        engine.RunQueuedReports();
        rig.Tally();
        if (engine.dispatcher().PreviousButtonState() == 0 && engine.queue().Size() == 0) {
          QZ_FUZZ_CHECK(rig.NothingHeld(), "with every button up nothing is held down");
        }
        break;
    }
  }

  // Every button comes up, by both roads: then nothing that a press started is left down.
  std::vector<std::uint8_t> all_up(L::kMouseRecordSize);
  WriteAt<std::uint32_t>(all_up, L::kTypeOffset, kRimTypeMouse);
  WriteAt<std::uint16_t>(all_up, L::kMouseButtonFlags, kAllUps);
  engine.OnRawInputRecord(all_up);
  const std::uint8_t button6_up[5] = {1, 0x12, 0, qz::kReportButtons, 0};
  engine.intake().OnVendorReport(button6_up);
  engine.OnDeviceReport({qz::kReportButtons, 0});
  engine.RunQueuedReports();
  rig.Tally();
  QZ_FUZZ_CHECK(engine.intake().ButtonState() == 0, "every release reaches the raw-input state");
  QZ_FUZZ_CHECK(engine.dispatcher().PreviousButtonState() == 0, "the dispatcher sees all up");
  QZ_FUZZ_CHECK(rig.NothingHeld(), "once every button is up nothing is held down");
  const std::size_t sent = rig.Sent();
  engine.Stop();
  QZ_FUZZ_CHECK(rig.Sent() == sent, "stopping finds nothing left to release");
  return 0;
}
