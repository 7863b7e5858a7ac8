/*
 * Keeps reports in a fixed ring under one mutex, with head_ at the oldest slot and count_ slots
 * filled. Push raises the signal only after the lock is released.
 */
#include "engine/report_queue.h"

namespace qz {

ReportQueue::ReportQueue(Signal& wake, std::size_t capacity)
    : wake_(wake), ring_(capacity == 0 ? 1 : capacity) {}

void ReportQueue::Push(DeviceReport report) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ < ring_.size()) {
      ring_[(head_ + count_) % ring_.size()] = report;
      ++count_;
    } else {
      DeviceReport& newest = ring_[(head_ + count_ - 1) % ring_.size()];
      ++overflows_;
      // Full ring: a button report always overwrites the newest slot, a tilt report only a newest
      // tilt, else it is lost; overflows_ counts both.
      if (report.kind == kReportButtons || newest.kind != kReportButtons) newest = report;
    }
  }
  wake_.Raise();
}

std::optional<DeviceReport> ReportQueue::TryPop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return std::nullopt;
  const DeviceReport report = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  --count_;
  return report;
}

std::size_t ReportQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

std::uint64_t ReportQueue::Overflows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflows_;
}

}  // namespace qz
