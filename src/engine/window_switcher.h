// Window switching: a held Alt with a Tab for every press of "Next window" / "Prev window" and
// another about every 480 ms while the button stays down.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/injection.h"
#include "engine/signal.h"

namespace qz {

inline constexpr int kSwitchForward = 0;
inline constexpr int kSwitchBackward = 1;

// The press side (Start, Stop: the dispatcher's thread) and the worker (RunWorker: a thread of
// its own) share one atomic control word: bit 0 is the stop flag, the bits above count presses.
// A press clears the flag and counts itself in one step, then wakes the worker; a release sets
// the flag. The worker never clears the flag, so a release that comes before the worker has
// even woken still ends its switching.
//
// A switching session holds Alt (and Shift when backward), sends one Tab (down, 10 ms, up) for
// each press not yet served, then polls every 10 ms, at most 47 times: a new press sends its Tab
// at once, a set stop flag with every press served ends the session, and a poll that runs out
// sends the next Tab. Shift and Alt are released at the end of every session, Shift first. So a
// short click sends exactly one Tab, and every press is followed by a Tab.
class WindowSwitcher {
 public:
  WindowSwitcher(InputSink& sink, Sleeper& sleeper, Signal& wake)
      : sink_(sink), sleeper_(sleeper), wake_(wake) {}

  // Press: set the direction, clear the stop flag, wake the worker.
  void Start(int direction);
  // Release: set the stop flag (also when no switching runs).
  void Stop();
  bool StopFlag() const { return (control_.load(std::memory_order_acquire) & kStopBit) != 0; }

  // The worker: serves presses until the wake-up is closed.
  void RunWorker();
  // Runs the sessions that the presses so far ask for, on the calling thread (the worker's
  // body after each wake-up).
  void RunOwedSessions();
  // Sets the stop flag and ends RunWorker once its session is over.
  void Close();

 private:
  static constexpr std::uint32_t kStopBit = 1;
  static std::uint32_t Presses(std::uint32_t control) { return control >> 1; }
  void RunSession();
  void Key(std::uint16_t scan, bool down);
  void Tab();

  InputSink& sink_;
  Sleeper& sleeper_;
  Signal& wake_;
  std::atomic<std::uint32_t> control_{kStopBit};
  std::atomic<int> direction_{kSwitchForward};
  std::uint32_t served_ = 0;  // presses whose Tab was sent; the worker's own
};

}  // namespace qz
