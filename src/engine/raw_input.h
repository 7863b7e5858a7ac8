// The raw-input side: the button state of the remapped buttons and the tilt notches, from the
// system's raw mouse records and the mouse's vendor reports.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/hook_watch.h"
#include "engine/report_queue.h"
#include "engine/signal.h"
#include "settings/assignment.h"

namespace qz {

// The fields of a raw mouse record that matter here.
struct RawMouseRecord {
  std::uint16_t button_flags = 0;
  std::int16_t button_data = 0;  // wheel delta
  std::uint32_t extra_info = 0;
};

// What one raw mouse record does.
struct RawMouseEffect {
  // Button states to hand to the dispatcher, in order (0 to 3 of them); the last is the new
  // RawButtonState. A button that went down and up within the one record is handed on pressed,
  // then released, so that its click is not lost. A press of a button already held down means
  // that its release never came (the system can lose one: Wine drops a release that is on its
  // way while the pointer's confinement ends): the button is handed on released first, so that
  // the press is acted on and what the old one held is let go.
  std::uint32_t states[3] = {0, 0, 0};
  int state_count = 0;
  // Horizontal wheel: store `notches` and wake the tilt worker.
  bool tilt = false;
  std::int32_t notches = 0;
};

// Applies a raw mouse record to RawButtonState `state`. A down flag sets its button's bit only
// while the slot is remapped; an up flag always clears it, so a button whose assignment was
// taken away while it was held still gets its release. Records marked as injected change no
// button; their horizontal wheel still counts.
RawMouseEffect ApplyRawMouse(std::uint32_t state, const RawMouseRecord& record,
                             const AssignmentSet& applied);

// Whole notches of a wheel delta, truncated toward zero and clamped to -127..127.
std::int32_t NotchesFromDelta(std::int16_t delta);

// What one vendor report does: a button report (byte 1 = 0x12, byte 3 = 4) of at least five
// bytes sets or clears Button 6th (bit 0x20) from bit 0x20 of byte 4, whatever its assignment.
struct VendorEffect {
  bool button_report = false;
  std::uint32_t state = 0;  // the new RawButtonState
  bool changed = false;
};
VendorEffect ApplyVendorReport(std::uint32_t state, std::span<const std::uint8_t> report);

// Raw-input records of this size or more are ignored.
inline constexpr std::size_t kMaxRawRecordSize = 1000;

// Layout of a raw-input record as the system delivers it (header, then the mouse or HID part),
// for pointers of this build's size.
namespace raw_layout {
inline constexpr std::size_t kHeaderSize = 8 + 2 * sizeof(void*);  // type, size, device, wParam
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kMouseButtonFlags = kHeaderSize + 4;
inline constexpr std::size_t kMouseButtonData = kHeaderSize + 6;
inline constexpr std::size_t kMouseExtraInfo = kHeaderSize + 20;
inline constexpr std::size_t kMouseRecordSize = kHeaderSize + 24;
inline constexpr std::size_t kHidSizeOffset = kHeaderSize;       // bytes per report
inline constexpr std::size_t kHidCountOffset = kHeaderSize + 4;  // reports in the record
inline constexpr std::size_t kHidDataOffset = kHeaderSize + 8;
}  // namespace raw_layout

// The latest tilt notches, shared with the tilt worker: the raw-input side stores the notches
// of each wheel event in one exchange (the latest event wins) and wakes the worker, which takes
// them and leaves 0.
class TiltMailbox {
 public:
  explicit TiltMailbox(Signal& wake) : wake_(wake) {}
  void Put(std::int32_t notches);
  std::int32_t Take() { return notches_.exchange(0, std::memory_order_acq_rel); }
  std::int32_t Peek() const { return notches_.load(std::memory_order_acquire); }

 private:
  Signal& wake_;
  std::atomic<std::int32_t> notches_{0};
};

// The raw-input monitor's state machine. Called on the monitor's thread only; hands every
// change of RawButtonState to the button worker's queue and every horizontal-wheel event to the
// tilt mailbox, and tells `hook_watch` (when given) of every release of a remapped standard
// button's press, so that it can check that the hook swallowed that press. Nothing here blocks
// on another thread or another application.
class RawInputIntake {
 public:
  RawInputIntake(const AssignmentSet& applied, ReportQueue& buttons, TiltMailbox& tilt,
                 HookWatch* hook_watch = nullptr)
      : applied_(applied), buttons_(buttons), tilt_(tilt), hook_watch_(hook_watch) {}

  // A whole raw-input record as read from the system, of any size and content.
  void OnRecord(std::span<const std::uint8_t> record);
  void OnMouse(const RawMouseRecord& record);
  // One HID report of the vendor collection.
  void OnVendorReport(std::span<const std::uint8_t> report);

  std::uint32_t ButtonState() const { return state_.load(std::memory_order_relaxed); }

 private:
  void HandOff(std::uint32_t state);

  const AssignmentSet& applied_;
  ReportQueue& buttons_;
  TiltMailbox& tilt_;
  HookWatch* hook_watch_;
  std::atomic<std::uint32_t> state_{0};  // RawButtonState; written on the monitor's thread only
};

}  // namespace qz
