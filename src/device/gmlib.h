// gmlib: the device link's table of registered mice and every operation on them.
//
// Slots are filled only by refresh_devices() (from rearm_devices()); every command addresses
// a device by its slot and reopens the slot's path for each exchange. Operations return
// 1 for success, 0 for failure and -1 when the device path cannot be opened.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "device/device_lock.h"
#include "device/hid_access.h"
#include "device/transport.h"
#include "settings/assignment.h"

namespace qz::device {

inline constexpr int kSlots = 20;
inline constexpr int kFeatureLength = 9;  // the only feature report length taken as a candidate
inline constexpr int kInputReportSize = 32;
inline constexpr std::uint8_t kNoDeviceNumber = 255;
inline constexpr std::uint8_t kFirstDeviceNumber = 3;
inline constexpr int kDeviceNumberModulus = 254;

// Identity reply bytes 2 and 3, also the marker byte of requests and input reports.
inline constexpr std::uint8_t kIdentityByte = 12;
inline constexpr std::uint8_t kMarkerByte = 18;

inline constexpr int kIdentifyDelayMs = 8;
inline constexpr int kResetIdentifyDelayMs = 2;
inline constexpr int kResetModeGapMs = 10;
inline constexpr int kIdentityStringIndex = 120;
inline constexpr int kSecondStringIndex = 201;
inline constexpr int kScanStringBufferBytes = 512;
inline constexpr int kReportingStringBufferBytes = 128;
inline constexpr int kNewInfoWord = 40;  // devices from this info word on take no report mode

// Window messages posted by the input reader (wParam = slot).
inline constexpr std::uint32_t kMsgInputReport = 12180;  // lParam = byte count
inline constexpr std::uint32_t kMsgReadEnded = 12181;    // lParam = byte count
inline constexpr std::uint32_t kMsgOpenFailed = 12182;   // lParam = 0

// Vendor input report: bytes 0 and 1 are 1 and 18; byte 3 the kind, byte 4 the value.
inline constexpr std::uint8_t kInputReportId = 1;
inline constexpr std::uint8_t kEventTilt = 3;
inline constexpr std::uint8_t kEventButtons = 4;

// Reader states of a slot.
inline constexpr int kReaderIdle = 0;
inline constexpr int kReaderRunning = 1;
inline constexpr int kReaderStopRequested = 2;
inline constexpr int kReaderStopped = 3;

// Re-arm waits this long for a reader to acknowledge its stop, looking every millisecond: a
// bound of elapsed time, since a 1 ms sleep may take a whole timer tick.
inline constexpr int kStopAckWaitMs = 2000;
inline constexpr int kReaderStartGapMs = 10;
inline constexpr int kOpenFailedPauseMs = 2;
inline constexpr int kEventQueueDepth = 64;

// The kind and value of one vendor input report, copied out of the reader's buffer.
struct InputEvent {
  std::uint8_t kind = 0;
  std::uint8_t value = 0;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Starts a thread that serves one slot's reader (see reader_threads.h).
class ReaderHost {
 public:
  virtual ~ReaderHost() = default;
  // Marks the slot running and starts its reader; false when no reader can serve it.
  virtual bool serve(int slot) = 0;
};

// Bit k set when ButtonSlot k is remapped (ActionCode not 0); bits 6 and 7 are 0.
std::uint8_t button_mask(const AssignmentSet& applied);

// A request or reply buffer; a report uses its first 9 bytes.
using Request = std::array<std::uint8_t, kInputReportSize>;

class gmlib {
 public:
  gmlib(HidAccess& hid, Clock& clock, WindowPoster& poster, const AssignmentSet& applied,
        LinkShared& shared = LinkShared::process());
  virtual ~gmlib();
  gmlib(const gmlib&) = delete;
  gmlib& operator=(const gmlib&) = delete;

  // --- Discovery (device table) ---
  int refresh_devices();
  int clear_devices();
  int scan_and_reset();
  int broadcast_feature(std::span<const std::uint8_t, kFeatureLength> report);

  // Accessors; out-of-range slots read as an empty slot.
  int device_count() const { return device_count_.load(std::memory_order_acquire); }
  int info_byte(int slot) const { return load(&Slot::info_byte, slot); }
  int info_word(int slot) const { return load(&Slot::info_word, slot); }
  int info_tail(int slot) const { return load(&Slot::info_tail, slot); }
  int aux_e(int slot) const { return load(&Slot::aux_e, slot); }
  int aux_f(int slot) const { return load(&Slot::aux_f, slot); }
  int feature_length(int slot) const { return load(&Slot::feature_length, slot); }
  int present(int slot) const { return load(&Slot::present, slot); }
  int device_number(int slot) const {
    return valid(slot) ? slots_[slot].device_number.load(std::memory_order_relaxed)
                       : kNoDeviceNumber;
  }
  std::wstring device_name(int slot) const;
  std::wstring device_path(int slot) const;
  std::wstring product(int slot) const;
  int set_notify_window(WindowHandle window) {
    notify_window_.store(window, std::memory_order_release);
    return 0;
  }

  // --- Commands (slot first) ---
  Result send_to_slot(int slot, std::uint8_t* request, std::uint8_t* reply, int delay_ms);
  Result command_0_3(int slot, Request& buffer);
  int read_device_info(int slot);
  Result command_1_2(int slot);
  Result command_1_2_kept(int slot);
  Result read_memory(int slot, int address, Request& reply);
  Result write_memory_1(int slot, int address, std::uint8_t value);
  Result write_memory_2(int slot, int address, std::uint8_t first, std::uint8_t second);
  Result write_memory_block(int slot, int address, const std::uint8_t* data, int count);
  Result write_memory_32(int slot, int address, std::span<const std::uint8_t, 32> data);
  Result read_power_level(int slot, Request& reply);
  Result write_power_level(int slot, int level);
  Result commit_settings(int slot);
  Result set_report_mode(int slot, int mode, int delay_ms);
  Result set_button_mask(int slot, std::uint8_t mask);
  int disable_reporting(int slot);

  // --- Input reader and re-arm ---
  int read_input_report(int slot);
  // The count of a completed read, else 0; `status` (optional) tells how the read ended.
  int wait_read(HidDevice* handle, std::uint8_t* buffer, int length, int slot,
                HidRead::Status* status = nullptr);
  int stop_readers();
  int rearm_devices();
  // Gives a slot's reader its path and report length: 1, or 0 when the slot or the length
  // (1 to 32 bytes) is out of range. reader_count grows to cover the slot.
  int arm_reader(int slot, const std::wstring& path, int input_length);
  int reader_count() const { return reader_count_.load(std::memory_order_acquire); }
  std::wstring reader_path(int slot) const;
  // The oldest event that a 12180 message of `slot` announced; false when none is waiting.
  bool take_input_event(int slot, InputEvent* event);
  // Hands every event queued for `slot` to `sink`, oldest first, and returns how many: a 12180
  // handled late, or inside a nested message loop, leaves no event behind for the next one.
  int take_input_events(int slot, const std::function<void(const InputEvent&)>& sink);

  int reader_state(int slot) const;
  void set_reader_state(int slot, int state);
  bool change_reader_state(int slot, int from, int to);
  void reset_reader_states();
  void set_reader_host(ReaderHost* host) { reader_host_.store(host, std::memory_order_release); }

  Transport& transport() { return transport_; }
  Clock& clock() { return transport_.clock(); }

 private:
  // One device of the table and its reader. Numbers are atomics so that lock-free accessors
  // may read them while a refresh rewrites them; texts and the reader's members are guarded
  // by table_mutex_.
  struct Slot {
    std::atomic<std::int32_t> present{0};
    std::atomic<std::int32_t> info_byte{0};
    std::atomic<std::int32_t> info_word{0};
    std::atomic<std::int32_t> info_tail{0};
    std::atomic<std::int32_t> aux_e{0};
    std::atomic<std::int32_t> aux_f{0};
    std::atomic<std::int32_t> feature_length{0};
    std::atomic<std::int32_t> feature_length_copy{0};
    std::atomic<std::int32_t> input_length{0};  // the reader's report length
    // Input report length of the registered interface, used when re-arm arms its reader.
    std::atomic<std::int32_t> interface_input_length{0};
    std::atomic<std::uint8_t> device_number{kNoDeviceNumber};
    std::unique_ptr<HidDevice> kept_handle;  // changed only under the device lock
    std::wstring device_name;
    std::wstring device_path;
    std::wstring product;
    // The reader: its path, the handle a read is waiting on (owned by that read, so that
    // stop_readers() can interrupt it) and the events its 12180 messages announced.
    std::wstring reader_path;
    HidDevice* reader_handle = nullptr;
    std::deque<InputEvent> events;
    // Written only by the slot's reading thread.
    std::array<std::uint8_t, kInputReportSize> input_report{};
    // Idle, running, stop requested, stopped: the handshake between re-arm and the readers.
    std::atomic<int> reader_state{kReaderIdle};
  };

  int load(std::atomic<std::int32_t> Slot::*field, int slot) const {
    return valid(slot) ? (slots_[slot].*field).load(std::memory_order_relaxed) : 0;
  }
  static bool valid(int slot) { return slot >= 0 && slot < kSlots; }

  template <typename Handler>
  void candidate_scan(Handler&& handle_candidate);
  bool register_candidate(HidDevice& handle, const std::wstring& path, const HidCaps& caps);
  // The registration of a slot: identity, lengths, kept handle, name and path.
  void clear_registration(int slot);
  // The registration and the reader's members and device number: an empty slot.
  void reset_slot(int slot);
  Result write_chunks(int slot, Request& buffer, const std::uint8_t (&data)[32], int chunks,
                      int last_delay_ms);
  void post(std::uint32_t message, int slot, std::intptr_t lparam);

  Transport transport_;
  LinkShared& shared_;
  WindowPoster& poster_;
  const AssignmentSet& applied_;
  std::atomic<ReaderHost*> reader_host_{nullptr};

  std::atomic<int> device_count_{0};
  std::atomic<WindowHandle> notify_window_{0};
  std::atomic<int> reader_count_{0};
  mutable std::mutex table_mutex_;
  std::array<Slot, kSlots> slots_;
};

}  // namespace qz::device
