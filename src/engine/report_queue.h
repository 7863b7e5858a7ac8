// The hand-off of button states and tilt steps to the button worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/signal.h"

namespace qz {

// The two bytes of a mouse report that the dispatcher reads.
inline constexpr std::uint8_t kReportTilt = 3;     // value: signed tilt step
inline constexpr std::uint8_t kReportButtons = 4;  // value: ButtonStateMask

struct DeviceReport {
  std::uint8_t kind = 0;
  std::uint8_t value = 0;
  friend bool operator==(const DeviceReport&, const DeviceReport&) = default;
};

// A bounded FIFO of reports with a wake-up that cannot be missed. Every change of the button
// state that the raw-input side sees is pushed here and reaches the dispatcher in order, so a
// quick click between two wake-ups, or a release while the worker runs a launcher, is never
// merged away.
//
// When full (the worker is stuck for hundreds of button changes), a button report replaces the
// newest report in the queue instead of growing it. The dispatcher then sees a subsequence of
// the true states that always ends with the latest one: for every button its edges still
// alternate press, release, press, ..., and its final state is right. What falls out are whole
// press-and-release pairs (a lost click), never a lone release, so nothing is left held down.
// A tilt step that finds the queue full replaces a newest tilt step or is dropped; tilt steps
// are not paired.
//
// Push() and TryPop() may be called from any threads; the lock is held only to copy two bytes.
class ReportQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024;

  explicit ReportQueue(Signal& wake, std::size_t capacity = kDefaultCapacity);
  ReportQueue(const ReportQueue&) = delete;
  ReportQueue& operator=(const ReportQueue&) = delete;

  // Queues the report and raises the wake-up. Never allocates, never waits for the consumer.
  void Push(DeviceReport report);
  std::optional<DeviceReport> TryPop();

  std::size_t Size() const;
  // Reports that replaced or dropped an older one because the queue was full.
  std::uint64_t Overflows() const;

 private:
  Signal& wake_;
  mutable std::mutex mutex_;
  std::vector<DeviceReport> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t overflows_ = 0;
};

}  // namespace qz
