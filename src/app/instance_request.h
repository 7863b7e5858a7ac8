// The requesting side of the instance protocol: a second start asks the running copy to show its
// window (or, with "/close", to end). The running copy's waiters hear a pulse only while they
// wait, so one pulse can go unheard; the requester pulses again until it sees the effect, within
// a bound.
#pragma once

#include <cstdint>

namespace qz {

// What a request needs from the system.
class RunningCopy {
 public:
  virtual ~RunningCopy() = default;
  // The running copy's instance event still exists (it goes when the copy has ended).
  virtual bool Present() = 0;
  // Lets the running copy take the foreground (a process in the background may not otherwise).
  virtual void AllowForeground() = 0;
  // One pulse of the show event and of the instance event (the exit request).
  virtual void PulseShow() = 0;
  virtual void PulseClose() = 0;
  // The running copy's window is shown, of a real size, in front.
  virtual bool WindowShown() = 0;
  // Milliseconds of a monotonic clock, and a pause.
  virtual std::uint32_t NowMs() = 0;
  virtual void PauseMs(std::uint32_t ms) = 0;
};

enum class RequestOutcome {
  kDone,           // the effect was seen
  kNoRunningCopy,  // nothing to ask (for a close: the copy is gone)
  kTimedOut,       // the bound passed without the effect
};

inline constexpr std::uint32_t kShowRequestBoundMs = 3000;
inline constexpr std::uint32_t kCloseRequestBoundMs = 10000;
inline constexpr std::uint32_t kRequestRepeatMs = 50;

// Allows the foreground, then pulses every kRequestRepeatMs until the window is shown.
RequestOutcome RequestShow(RunningCopy& copy, std::uint32_t bound_ms = kShowRequestBoundMs);
// Pulses every kRequestRepeatMs until the running copy is gone.
RequestOutcome RequestClose(RunningCopy& copy, std::uint32_t bound_ms = kCloseRequestBoundMs);

}  // namespace qz
