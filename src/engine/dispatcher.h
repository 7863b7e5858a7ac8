// The dispatcher: button edges into the functions assigned to the buttons.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/report_queue.h"
#include "settings/assignment.h"

namespace qz {

// What the dispatcher asks for; each call completes before the next.
class ButtonActions {
 public:
  virtual ~ButtonActions() = default;
  virtual void KeyCombo(const qz::KeyCombo& combo, bool down) = 0;
  virtual void MouseButton(ActionCode code, bool down) = 0;  // 41..45
  virtual void DoubleClick() = 0;
  // PerformCommand (down) or ReleaseCommand (up) of a code of 20 or more other than 41..46.
  virtual void Command(ActionCode code, bool down) = 0;
  // A tilt report of the mouse (the device variant of a tilt step).
  virtual void Tilt(int direction) = 0;
};

// Turns reports into actions. Both roads (the button worker with the raw-input states, and the
// window thread with the mouse's own reports) may call DispatchReport at the same time: they
// share PreviousButtonState, taken and replaced in one atomic exchange so that no edge is seen
// twice or lost, and an entry lock keeps the actions of the edges in the order of the exchanges,
// so that a release is never performed before its own press.
//
// For a button report the changed bits act in slot order, Left Button first; bits 6 and 7 are
// kept but act on nothing. A press reads the slot's whole assignment (code and KeyCombo, never
// half of an Apply) and remembers what it started; the release ends exactly that, whatever the
// slot holds by then. A press that started nothing makes its release do nothing.
class Dispatcher {
 public:
  Dispatcher(const AssignmentSet& applied, ButtonActions& actions)
      : applied_(applied), actions_(actions) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void DispatchReport(DeviceReport report);
  // Ends everything that a press started and no release has ended yet, in slot order: for exit
  // and hook removal. A later release of those buttons then does nothing.
  void ReleaseAll();

  std::uint8_t PreviousButtonState() const { return previous_.load(std::memory_order_acquire); }

 private:
  // What a press started, to be ended by its release.
  struct Held {
    enum class Kind : std::uint8_t { kNothing, kKeys, kMouseButton, kCommand };
    Kind kind = Kind::kNothing;
    ActionCode code = 0;
    qz::KeyCombo combo;
  };
  void Press(int slot);
  void Release(int slot);

  const AssignmentSet& applied_;
  ButtonActions& actions_;
  std::mutex entry_;
  std::atomic<std::uint8_t> previous_{0};
  std::array<Held, kSlotCount> held_{};  // under entry_
};

}  // namespace qz
