// The input-report reader: one read of one vendor report per call, announced to the
// notify window, and the re-arm routine that stops the readers and re-arms the devices.
#include <mutex>

#include "device/gmlib.h"

namespace qz::device {

int gmlib::reader_state(int slot) const {
  return valid(slot) ? slots_[slot].reader_state.load(std::memory_order_acquire) : kReaderIdle;
}

void gmlib::set_reader_state(int slot, int state) {
  if (valid(slot)) slots_[slot].reader_state.store(state, std::memory_order_release);
}

bool gmlib::change_reader_state(int slot, int from, int to) {
  return valid(slot) && slots_[slot].reader_state.compare_exchange_strong(from, to);
}

void gmlib::reset_reader_states() {
  for (Slot& slot : slots_) slot.reader_state.store(kReaderIdle, std::memory_order_release);
}

std::wstring gmlib::reader_path(int slot) const {
  if (!valid(slot)) return {};
  std::lock_guard<std::mutex> hold(table_mutex_);
  return slots_[slot].reader_path;
}

int gmlib::arm_reader(int slot, const std::wstring& path, int input_length) {
  // The reader's buffer holds 32 bytes: longer reports are refused.
  if (!valid(slot) || input_length < 1 || input_length > kInputReportSize) return 0;
  {
    std::lock_guard<std::mutex> hold(table_mutex_);
    slots_[slot].reader_path = path;
  }
  slots_[slot].input_length = input_length;
  int count = reader_count_.load(std::memory_order_relaxed);
  while (count < slot + 1 && !reader_count_.compare_exchange_weak(count, slot + 1)) {
  }
  return 1;
}

void gmlib::post(std::uint32_t message, int slot, std::intptr_t lparam) {
  const WindowHandle window = notify_window_.load(std::memory_order_acquire);
  if (window != 0) poster_.post(window, message, static_cast<std::uintptr_t>(slot), lparam);
}

bool gmlib::take_input_event(int slot, InputEvent* event) {
  if (!valid(slot) || event == nullptr) return false;
  std::lock_guard<std::mutex> hold(table_mutex_);
  if (slots_[slot].events.empty()) return false;
  *event = slots_[slot].events.front();
  slots_[slot].events.pop_front();
  return true;
}

int gmlib::take_input_events(int slot, const std::function<void(const InputEvent&)>& sink) {
  int count = 0;
  InputEvent event;
  // One at a time, outside the lock: the sink may take its time.
  while (take_input_event(slot, &event)) {
    sink(event);
    ++count;
  }
  return count;
}

int gmlib::read_input_report(int slot) {
  if (!valid(slot)) return 0;
  std::wstring path;
  {
    std::lock_guard<std::mutex> hold(table_mutex_);
    path = slots_[slot].reader_path;
  }
  if (path.empty()) return 0;
  const int length = slots_[slot].input_length.load(std::memory_order_relaxed);
  if (length < 1 || length > kInputReportSize) return 0;

  std::unique_ptr<HidDevice> handle = transport_.hid().open(path, HidOpenMode::kRead);
  if (!handle) {
    {
      std::lock_guard<std::mutex> hold(table_mutex_);
      slots_[slot].reader_path.clear();  // no retry until a path is set again
    }
    post(kMsgOpenFailed, slot, 0);
    clock().sleep_ms(kOpenFailedPauseMs);
    return 0;
  }

  std::array<std::uint8_t, kInputReportSize>& report = slots_[slot].input_report;
  report[0] = kInputReportId;
  report[1] = 0;
  HidRead::Status status = HidRead::kFailed;
  const int count = wait_read(handle.get(), report.data(), length, slot, &status);
  if (status == HidRead::kFailed) {
    // A read that fails (at once, or as the device goes) ends the slot's reading until a path
    // is set again, as an open that fails does: reopening and failing again without pause
    // would flood the window's queue with 12181 messages.
    std::lock_guard<std::mutex> hold(table_mutex_);
    slots_[slot].reader_path.clear();
  }

  if (report[0] == kInputReportId && report[1] == kMarkerByte) {
    // The window gets a copy of the event, not the buffer that the next read overwrites:
    // each 12180 message announces one queued event, taken with take_input_event().
    const WindowHandle window = notify_window_.load(std::memory_order_acquire);
    bool queued = false;
    if (window != 0) {
      std::lock_guard<std::mutex> hold(table_mutex_);
      if (static_cast<int>(slots_[slot].events.size()) < kEventQueueDepth) {
        slots_[slot].events.push_back({report[3], report[4]});
        queued = true;
      }
    }
    if (queued) {
      if (!poster_.post(window, kMsgInputReport, static_cast<std::uintptr_t>(slot), count)) {
        std::lock_guard<std::mutex> hold(table_mutex_);
        slots_[slot].events.pop_back();  // no message will come for it
      }
    } else {
      post(kMsgReadEnded, slot, count);  // the window is too far behind to take it
    }
  } else {
    post(kMsgReadEnded, slot, count);
  }
  handle.reset();  // pending I/O cancelled, then closed
  return 1;
}

int gmlib::wait_read(HidDevice* handle, std::uint8_t* buffer, int length, int slot,
                     HidRead::Status* status) {
  if (status != nullptr) *status = HidRead::kFailed;
  if (handle == nullptr || !valid(slot) || length < 1 || length > kInputReportSize) return 0;
  bool stop_requested;
  {
    std::lock_guard<std::mutex> hold(table_mutex_);
    slots_[slot].reader_handle = handle;
    stop_requested =
        slots_[slot].reader_state.load(std::memory_order_acquire) == kReaderStopRequested;
  }
  // A stop that came before the handle was visible to stop_readers() is not lost: the reader
  // thread's stop request is seen here, and a later interrupt() is sticky.
  if (stop_requested) handle->interrupt();
  // The read returns only once its I/O has finished, so nothing writes into `buffer` later;
  // the count is that of the completed read.
  const HidRead read = handle->read_input(buffer, length);
  {
    std::lock_guard<std::mutex> hold(table_mutex_);
    slots_[slot].reader_handle = nullptr;
  }
  if (status != nullptr) *status = read.status;
  return read.status == HidRead::kDone ? read.count : 0;
}

int gmlib::stop_readers() {
  std::lock_guard<std::mutex> hold(table_mutex_);
  for (int s = 0; s < kSlots; ++s) {
    if (slots_[s].reader_handle != nullptr) {
      slots_[s].reader_handle->interrupt();  // from any thread; also ends a read not yet waiting
      slots_[s].reader_path.clear();
    }
  }
  return 0;
}

int gmlib::rearm_devices() {
  for (int s = 0; s < kSlots; ++s) {
    if (!change_reader_state(s, kReaderRunning, kReaderStopRequested)) continue;
    stop_readers();
    // Bounded: a reader that does not acknowledge is given up and its slot left idle.
    const std::uint64_t asked = clock().elapsed_ms();
    while (reader_state(s) != kReaderStopped && clock().elapsed_ms() - asked < kStopAckWaitMs) {
      clock().sleep_ms(1);
    }
    set_reader_state(s, kReaderIdle);
  }

  refresh_devices();
  const int count = device_count();
  for (int s = 0; s < count; ++s) set_report_mode(s, 1, 2);

  const std::uint8_t mask = button_mask(applied_);
  // With a reader host, each registered device's interface is read for vendor reports, and
  // a slot is marked running only by the host that starts a thread for it. Without one no
  // reader is armed and no mask is sent.
  ReaderHost* host = reader_host_.load(std::memory_order_acquire);
  if (host != nullptr) {
    for (int s = 0; s < count; ++s) {
      arm_reader(s, device_path(s), slots_[s].interface_input_length);
    }
  }
  const int readers = reader_count();
  for (int s = 0; s < readers; ++s) {
    if (host != nullptr && !reader_path(s).empty()) host->serve(s);
    clock().sleep_ms(kReaderStartGapMs);
    set_button_mask(s, mask);
  }
  return 0;
}

}  // namespace qz::device
