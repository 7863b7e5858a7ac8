// A simulated mouse: the vendor side of the feature-report protocol and the vendor input
// reports, with faults on demand. SimHidBus presents any number of them (and other HID
// interfaces) through the device link's HID seam.
//
// Timing follows the SimClock's virtual time, so nothing here really sleeps: after a
// request the device shows busy (bit 7) for its processing time, then its reply as ready
// (bit 6) once; afterwards it shows idle (neither bit). Everything is thread-safe, and the
// only blocking call is a read of an input report, which waits for a report or an interrupt.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/hid_access.h"
#include "fakes/device/sim_clock.h"

namespace qz::fakes {

using Report = std::vector<std::uint8_t>;

class SimMouse {
 public:
  SimMouse(std::wstring path, SimClock& clock);

  const std::wstring& path() const { return path_; }

  // --- What the device is ---
  void set_identity_bytes(std::uint8_t byte2, std::uint8_t byte3);  // 12, 18 by default
  void set_info(std::uint8_t info_byte, std::uint16_t info_word, std::uint8_t info_tail);
  void set_name(std::string name);  // up to six single-byte characters
  void set_product(std::wstring product);
  void set_device_info(std::uint16_t first, std::uint16_t second);  // reply of command 1/0
  void set_power_level(std::uint8_t level);
  void set_processing_ms(int ms);       // how long each request keeps the device busy
  void set_feature_length(int length);  // 9 by default; other lengths make no candidate
  void set_input_length(int length);    // 32 by default

  // --- What the device holds ---
  std::uint8_t power_level() const;
  int power_commits() const;
  int rejected_power_writes() const;   // writes whose check byte did not match
  std::uint8_t device_number() const;  // 0 until assigned
  std::uint8_t report_mode() const;
  std::uint8_t button_mask() const;
  std::uint8_t memory(int address) const;
  void set_memory(int address, std::uint8_t value);
  int memory_commits() const;

  // --- Faults on demand ---
  void set_never_ready(bool on);        // every poll shows busy
  void set_busy_polls(int polls);       // the next `polls` polls show busy
  void set_reply_never_ready(bool on);  // requests are taken, replies never show ready
  void set_reply_busy_too(bool on);     // a ready reply also shows busy (0xC0 | command)
  // After `after` more requests are taken, the next `count` vanish (-1: all of them).
  void lose_requests(int count, int after = 0);
  void set_garbage(bool on, std::uint32_t seed = 1);  // every poll returns noise
  void vanish_after(int calls);  // gone after this many more HID calls (0: now)
  bool gone() const;

  // --- Input reports ---
  void push_input(Report report);
  void push_tilt(std::int8_t step);      // 1, 18, 0, 3, step
  void push_buttons(std::uint8_t mask);  // 1, 18, 0, 4, mask
  // Blocks until `count` reads are waiting for a report (false after a safety limit).
  bool wait_for_readers(int count);

  // --- Record ---
  std::vector<Report> requests() const;  // every request taken, as written
  void clear_requests();
  int feature_gets() const;
  int feature_sets() const;  // taken or lost
  std::vector<std::pair<device::HidString, int>> strings_asked() const;
  // Requests or polls of one handle that came while another handle's request was waiting
  // for its reply to be read: exchanges interleaving on the wire.
  int interleavings() const;

  // --- The HID side, called through a handle ---
  // Every request taken is also reported here (the bus keeps one log for all devices).
  void set_wire(std::function<void(const std::wstring&, const Report&)> wire);

  std::optional<device::HidCaps> caps();
  bool get_feature(int handle, std::uint8_t* report, int length);
  bool set_feature(int handle, const std::uint8_t* report, int length);
  std::optional<std::wstring> string_descriptor(device::HidString which, int index);
  device::HidRead read_input(const std::atomic<bool>& interrupted, std::uint8_t* buffer,
                             int length);
  void wake_readers();

 private:
  bool spend_call();  // under mutex_; false when the device is gone
  void apply(const std::uint8_t* request);
  std::uint8_t noise();

  const std::wstring path_;
  SimClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable readers_cv_;

  std::array<std::uint8_t, 2> identity_{12, 18};
  std::uint8_t info_byte_ = 0x21;
  std::uint16_t info_word_ = 0x0132;
  std::uint8_t info_tail_ = 0x07;
  std::string name_ = "QZM601";
  std::wstring product_ = L"QZ Tilt Mouse";
  std::uint16_t device_info_[2] = {0x0102, 0x0304};
  int processing_ms_ = 0;
  int feature_length_ = 9;
  int input_length_ = 32;

  std::uint8_t power_level_ = 10;
  std::uint8_t pending_power_ = 0;
  bool pending_power_valid_ = false;
  int power_commits_ = 0;
  int rejected_power_writes_ = 0;
  std::uint8_t device_number_ = 0;
  std::uint8_t report_mode_ = 0;
  std::uint8_t button_mask_ = 0;
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(65536);
  std::array<std::uint8_t, 32> staging_{};
  int memory_commits_ = 0;

  // Exchange state.
  std::array<std::uint8_t, 32> reply_{};
  std::uint8_t last_command_ = 0;
  bool processing_ = false;
  std::uint64_t ready_at_ = 0;
  bool reply_ready_ = false;
  int outstanding_handle_ = 0;

  bool never_ready_ = false;
  int busy_polls_ = 0;
  bool reply_never_ready_ = false;
  bool reply_busy_too_ = false;
  int lose_requests_ = 0;
  int lose_after_ = 0;
  bool garbage_ = false;
  std::uint32_t noise_state_ = 1;
  int calls_left_ = -1;  // -1: never vanishes
  bool gone_ = false;

  std::deque<Report> inputs_;
  int waiting_readers_ = 0;

  std::vector<Report> requests_;
  int gets_ = 0;
  int sets_ = 0;
  std::vector<std::pair<device::HidString, int>> strings_asked_;
  int interleavings_ = 0;
  std::function<void(const std::wstring&, const Report&)> wire_;
};

class SimHidBus : public device::HidAccess {
 public:
  explicit SimHidBus(SimClock& clock) : clock_(clock) {}

  // A mouse at "\\?\hid#sim_mouse#N" unless a path is given; listed in the order added.
  SimMouse& add_mouse(std::wstring path = {});
  // Another HID interface: a device with this feature report length.
  SimMouse& add_interface(int feature_length);
  SimMouse& mouse(int index) { return *devices_.at(static_cast<std::size_t>(index)); }
  void set_enumerate_fails(bool fails) { enumerate_fails_ = fails; }
  void set_open_fails(bool fails) { open_fails_ = fails; }

  int open_handles() const { return counters_->open.load(); }
  int opens() const { return counters_->opened.load(); }
  int read_opens() const { return counters_->read_opened.load(); }
  // Every request taken by any device, with the device's path, in the order taken.
  std::vector<std::pair<std::wstring, Report>> wire() const;

  bool enumerate(std::vector<std::wstring>* paths) override;
  std::unique_ptr<device::HidDevice> open(const std::wstring& path,
                                          device::HidOpenMode mode) override;

  struct Counters {
    std::atomic<int> open{0};
    std::atomic<int> opened{0};
    std::atomic<int> read_opened{0};
    std::atomic<int> next_handle{1};
  };

 private:
  SimClock& clock_;
  std::deque<std::shared_ptr<SimMouse>> devices_;
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
  std::atomic<bool> enumerate_fails_{false};
  std::atomic<bool> open_fails_{false};
  std::shared_ptr<std::mutex> wire_mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::pair<std::wstring, Report>>> wire_ =
      std::make_shared<std::vector<std::pair<std::wstring, Report>>>();
};

}  // namespace qz::fakes
