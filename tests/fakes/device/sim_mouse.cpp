/*
 * Implements the simulated mouse and the bus that hands out handles to it. A SimMouse keeps all
 * its state under one mutex: set_feature records a request, apply carries it out and stages a
 * reply, and later get_feature polls show busy and then ready once, following the SimClock's
 * virtual time. Input reads block on a condition variable that is also woken when the device
 * vanishes or a handle is interrupted. SimHidBus lists and opens only devices that are not gone,
 * and gives each SimHandle a distinct id so overlapping exchanges can be counted.
 */
#include "fakes/device/sim_mouse.h"

#include <algorithm>
#include <chrono>

namespace qz::fakes {

using device::HidCaps;
using device::HidRead;
using device::HidString;

namespace {
// Status bits of a poll's byte 1: kBusy is bit 7 and kReady is bit 6, while the low six bits carry
// the last command.
constexpr std::uint8_t kBusy = 0x80;
constexpr std::uint8_t kReady = 0x40;
}  // namespace

SimMouse::SimMouse(std::wstring path, SimClock& clock) : path_(std::move(path)), clock_(clock) {}

#define SIM_LOCK std::lock_guard<std::mutex> hold(mutex_)

void SimMouse::set_identity_bytes(std::uint8_t byte2, std::uint8_t byte3) {
  SIM_LOCK;
  identity_ = {byte2, byte3};
}
void SimMouse::set_info(std::uint8_t info_byte, std::uint16_t info_word, std::uint8_t info_tail) {
  SIM_LOCK;
  info_byte_ = info_byte;
  info_word_ = info_word;
  info_tail_ = info_tail;
}
void SimMouse::set_name(std::string name) {
  SIM_LOCK;
  name_ = std::move(name);
}
void SimMouse::set_product(std::wstring product) {
  SIM_LOCK;
  product_ = std::move(product);
}
void SimMouse::set_device_info(std::uint16_t first, std::uint16_t second) {
  SIM_LOCK;
  device_info_[0] = first;
  device_info_[1] = second;
}
void SimMouse::set_power_level(std::uint8_t level) {
  SIM_LOCK;
  power_level_ = level;
}
void SimMouse::set_processing_ms(int ms) {
  SIM_LOCK;
  processing_ms_ = ms;
}
void SimMouse::set_feature_length(int length) {
  SIM_LOCK;
  feature_length_ = length;
}
void SimMouse::set_input_length(int length) {
  SIM_LOCK;
  input_length_ = length;
}

std::uint8_t SimMouse::power_level() const {
  SIM_LOCK;
  return power_level_;
}
int SimMouse::power_commits() const {
  SIM_LOCK;
  return power_commits_;
}
int SimMouse::rejected_power_writes() const {
  SIM_LOCK;
  return rejected_power_writes_;
}
std::uint8_t SimMouse::device_number() const {
  SIM_LOCK;
  return device_number_;
}
std::uint8_t SimMouse::report_mode() const {
  SIM_LOCK;
  return report_mode_;
}
std::uint8_t SimMouse::button_mask() const {
  SIM_LOCK;
  return button_mask_;
}
std::uint8_t SimMouse::memory(int address) const {
  SIM_LOCK;
  return memory_[static_cast<std::size_t>(address & 0xFFFF)];
}
void SimMouse::set_memory(int address, std::uint8_t value) {
  SIM_LOCK;
  memory_[static_cast<std::size_t>(address & 0xFFFF)] = value;
}
int SimMouse::memory_commits() const {
  SIM_LOCK;
  return memory_commits_;
}

void SimMouse::set_never_ready(bool on) {
  SIM_LOCK;
  never_ready_ = on;
}
void SimMouse::set_busy_polls(int polls) {
  SIM_LOCK;
  busy_polls_ = polls;
}
void SimMouse::set_reply_never_ready(bool on) {
  SIM_LOCK;
  reply_never_ready_ = on;
}
void SimMouse::set_reply_busy_too(bool on) {
  SIM_LOCK;
  reply_busy_too_ = on;
}
void SimMouse::lose_requests(int count, int after) {
  SIM_LOCK;
  lose_requests_ = count;
  lose_after_ = after;
}
void SimMouse::set_wire(std::function<void(const std::wstring&, const Report&)> wire) {
  SIM_LOCK;
  wire_ = std::move(wire);
}
void SimMouse::set_garbage(bool on, std::uint32_t seed) {
  SIM_LOCK;
  garbage_ = on;
  noise_state_ = seed == 0 ? 1 : seed;
}
// With zero the device is gone at once. A positive count lets that many more HID calls succeed
// (see spend_call). Readers are woken so that a blocked read can end.
void SimMouse::vanish_after(int calls) {
  {
    SIM_LOCK;
    calls_left_ = calls;
    if (calls == 0) gone_ = true;
  }
  readers_cv_.notify_all();
}
bool SimMouse::gone() const {
  SIM_LOCK;
  return gone_;
}

void SimMouse::push_input(Report report) {
  {
    SIM_LOCK;
    inputs_.push_back(std::move(report));
  }
  readers_cv_.notify_all();
}
// Byte 0 is 1, byte 1 is 18, and byte 3 picks the kind (3 here, 4 for buttons) with byte 4 as its
// value. The rest of the 32 bytes stay zero.
void SimMouse::push_tilt(std::int8_t step) {
  Report r(32, 0);
  r[0] = 1;
  r[1] = 18;
  r[3] = 3;
  r[4] = static_cast<std::uint8_t>(step);
  push_input(std::move(r));
}
void SimMouse::push_buttons(std::uint8_t mask) {
  Report r(32, 0);
  r[0] = 1;
  r[1] = 18;
  r[3] = 4;
  r[4] = mask;
  push_input(std::move(r));
}

// Shares readers_cv_ with read_input, which increments waiting_readers_ and notifies before it
// waits; that is what lets this return once `count` reads are blocked.
bool SimMouse::wait_for_readers(int count) {
  std::unique_lock<std::mutex> hold(mutex_);
  return readers_cv_.wait_for(hold, std::chrono::seconds(20),
                              [&] { return waiting_readers_ >= count; });
}

std::vector<Report> SimMouse::requests() const {
  SIM_LOCK;
  return requests_;
}
void SimMouse::clear_requests() {
  SIM_LOCK;
  requests_.clear();
}
int SimMouse::feature_gets() const {
  SIM_LOCK;
  return gets_;
}
int SimMouse::feature_sets() const {
  SIM_LOCK;
  return sets_;
}
std::vector<std::pair<HidString, int>> SimMouse::strings_asked() const {
  SIM_LOCK;
  return strings_asked_;
}
int SimMouse::interleavings() const {
  SIM_LOCK;
  return interleavings_;
}

// A calls_left_ of -1 never counts down. Otherwise the call that brings it to 0 still succeeds and
// marks the device gone: after vanish_after(2), two calls return true and the third returns false.
bool SimMouse::spend_call() {
  if (gone_) return false;
  if (calls_left_ > 0 && --calls_left_ == 0) gone_ = true;
  return true;
}

// A linear congruential step. The top byte is returned because the low bits of such a generator
// repeat with short periods.
std::uint8_t SimMouse::noise() {
  noise_state_ = noise_state_ * 1664525u + 1013904223u;
  return static_cast<std::uint8_t>(noise_state_ >> 24);
}

std::optional<HidCaps> SimMouse::caps() {
  SIM_LOCK;
  if (gone_) return std::nullopt;
  return HidCaps{feature_length_, input_length_};
}

bool SimMouse::get_feature(int handle, std::uint8_t* report, int length) {
  bool woke = false;
  bool ok = false;
  {
    SIM_LOCK;
    ++gets_;
    const bool was_gone = gone_;
    // A wrong length fails, but it still spends a call and counts as a get.
    ok = spend_call() && length == feature_length_;
    // True only for the call that made the device vanish. The notify below then runs outside the
    // lock, so blocked reads wake and see gone_.
    woke = gone_ && !was_gone;
    if (ok) {
      if (outstanding_handle_ != 0 && outstanding_handle_ != handle) ++interleavings_;
      if (garbage_) {
        for (int i = 1; i < length; ++i) report[i] = noise();
      } else {
        std::uint8_t status = last_command_;
        // Processing ends once virtual time reaches ready_at_. With processing_ms_ at 0, the first
        // poll after a request already finds it done.
        if (processing_ && clock_.now_ms() >= ready_at_) {
          processing_ = false;
          reply_ready_ = !reply_never_ready_;
        }
        // Forced busy polls are spent first, even after processing has ended, so the ready reply
        // is held back until they run out.
        if (busy_polls_ > 0) {
          --busy_polls_;
          status |= kBusy;
        } else if (never_ready_ || processing_) {
          status |= kBusy;
        } else if (reply_ready_) {
          status |= kReady;
          if (reply_busy_too_) status |= kBusy;
          reply_ready_ = false;  // shown once; then the device is idle
          outstanding_handle_ = 0;
        }
        report[1] = status;
        for (int i = 2; i < length; ++i) report[i] = i < 32 ? reply_[i] : 0;
      }
      report[0] = 0;
    }
  }
  if (woke) readers_cv_.notify_all();
  return ok;
}

bool SimMouse::set_feature(int handle, const std::uint8_t* report, int length) {
  bool woke = false;
  bool ok = false;
  {
    SIM_LOCK;
    ++sets_;
    const bool was_gone = gone_;
    ok = spend_call() && length == feature_length_;
    woke = gone_ && !was_gone;
    if (ok) {
      if (outstanding_handle_ != 0 && outstanding_handle_ != handle) ++interleavings_;
      // Losing starts once lose_after_ has counted down to 0. A lost request still returns true
      // but leaves no record, reply or outstanding handle. A count of -1 is never decremented, so
      // every later request is lost. Example: lose_requests(1, 2) takes two requests, loses the
      // third and takes the fourth.
      if (lose_requests_ != 0 && lose_after_ == 0) {
        if (lose_requests_ > 0) --lose_requests_;
      } else {
        if (lose_after_ > 0) --lose_after_;
        requests_.emplace_back(report, report + length);
        if (wire_) wire_(path_, requests_.back());
        apply(report);
        outstanding_handle_ = handle;
      }
    }
  }
  if (woke) readers_cv_.notify_all();
  return ok;
}

// Carries out one request and prepares its reply (under mutex_).
void SimMouse::apply(const std::uint8_t* r) {
  // Only the low six bits select the command, so it fits beside the busy and ready bits in the
  // status byte.
  const std::uint8_t command = r[1] & 0x3F;
  const std::uint8_t sub = r[2];
  const int address = r[3] | (r[4] << 8);
  // Each request discards the previous reply and restarts processing, with ready_at_ measured from
  // the virtual time of this request.
  reply_.fill(0);
  reply_[1] = command;
  last_command_ = command;
  processing_ = true;
  reply_ready_ = false;
  ready_at_ = clock_.now_ms() + static_cast<std::uint64_t>(processing_ms_);

  // Low byte of the sum of all 32 staged bytes; for example, staged bytes 200 and 100 with the
  // rest zero give 44.
  auto staged_checksum = [this] {
    unsigned sum = 0;
    for (std::uint8_t b : staging_) sum += b;
    return static_cast<std::uint8_t>(sum);
  };
  switch (command) {
    case 0:
      if (sub == 0) {
        reply_[2] = identity_[0];
        reply_[3] = identity_[1];
        reply_[4] = info_byte_;
        reply_[5] = static_cast<std::uint8_t>(info_word_ & 0xFF);
        reply_[6] = static_cast<std::uint8_t>(info_word_ >> 8);
        reply_[8] = info_tail_;
      } else if (sub == 1) {
        for (std::size_t i = 0; i < 6 && i < name_.size(); ++i) {
          reply_[2 + i] = static_cast<std::uint8_t>(name_[i]);
        }
      } else if (sub == 2) {
        device_number_ = r[3];
        reply_[2] = r[3];
      } else if (sub == 3) {
        reply_[2] = 0x01;  // firmware revision
        reply_[3] = 0x07;
      }
      break;
    case 1:
      if (sub == 0) {
        reply_[2] = static_cast<std::uint8_t>(device_info_[0] & 0xFF);
        reply_[3] = static_cast<std::uint8_t>(device_info_[0] >> 8);
        reply_[4] = static_cast<std::uint8_t>(device_info_[1] & 0xFF);
        reply_[5] = static_cast<std::uint8_t>(device_info_[1] >> 8);
      }
      break;
    case 2: {
      // Staging offsets by sub-command: 3 fills bytes 0-5, and 5 through 8 fill bytes 6-29, six at
      // a time. Sub 9 is caught earlier and stores the last two bytes from request bytes 3 and 4.
      static constexpr int kChunkOffset[11] = {-1, -1, -1, 0, -1, 6, 12, 18, 24, 30, -1};
      if (sub == 0) {
        for (int i = 0; i < 7; ++i) {
          reply_[2 + i] = memory_[static_cast<std::size_t>((address + i) & 0xFFFF)];
        }
        break;
      }
      if (sub == 1) {
        memory_[static_cast<std::size_t>(address)] = r[6];
      } else if (sub == 2) {
        memory_[static_cast<std::size_t>(address)] = r[6];
        memory_[static_cast<std::size_t>((address + 1) & 0xFFFF)] = r[7];
      } else if (sub == 9) {
        staging_[30] = r[3];
        staging_[31] = r[4];
      } else if (sub <= 10 && kChunkOffset[sub] >= 0) {
        std::copy(r + 3, r + 9, staging_.begin() + kChunkOffset[sub]);
      } else if ((sub == 4 || sub == 10) && r[8] == 18) {
        const int count = sub == 4 ? std::min<int>(r[6], 32) : 32;
        for (int i = 0; i < count; ++i) {
          memory_[static_cast<std::size_t>((address + i) & 0xFFFF)] = staging_[i];
        }
        ++memory_commits_;
      }
      // Memory replies: the sub-command, then a checksum of the staged bytes and the marker.
      reply_[2] = sub;
      reply_[7] = staged_checksum();
      reply_[8] = 18;
      break;
    }
    case 3:
      if (sub == 0) {
        reply_[2] = power_level_;
      } else if (sub == 1) {
        // A power write is held as pending only if byte 4 is byte 3 with every bit inverted, for
        // example 0x0C with 0xF3. A mismatch only counts a rejection.
        if (r[4] == static_cast<std::uint8_t>(r[3] ^ 0xFF)) {
          pending_power_ = r[3];
          pending_power_valid_ = true;
        } else {
          ++rejected_power_writes_;
        }
      } else if (sub == 2 && r[3] == 12 && r[4] == 18 && pending_power_valid_) {
        power_level_ = pending_power_;
        pending_power_valid_ = false;
        ++power_commits_;
      }
      break;
    case 7:
      if (sub == 1) report_mode_ = r[3];
      if (sub == 2) button_mask_ = r[3];
      break;
    default:
      break;
  }
}

std::optional<std::wstring> SimMouse::string_descriptor(HidString which, int index) {
  SIM_LOCK;
  strings_asked_.emplace_back(which, index);
  if (gone_) return std::nullopt;
  switch (which) {
    case HidString::kSerialNumber:
      return L"SIM-0001";
    case HidString::kProduct:
      return product_;
    case HidString::kIndexed:
      return L"string " + std::to_wstring(index);
  }
  return std::nullopt;
}

HidRead SimMouse::read_input(const std::atomic<bool>& interrupted, std::uint8_t* buffer,
                             int length) {
  std::unique_lock<std::mutex> hold(mutex_);
  ++waiting_readers_;
  readers_cv_.notify_all();
  readers_cv_.wait(hold, [&] { return interrupted.load() || gone_ || !inputs_.empty(); });
  --waiting_readers_;
  // An interrupt wins even over a queued report, which stays for the next read.
  if (interrupted.load()) return {HidRead::kInterrupted, 0};
  if (!spend_call()) return {HidRead::kFailed, 0};
  Report report = std::move(inputs_.front());
  inputs_.pop_front();
  const int count = std::min<int>(length, static_cast<int>(report.size()));
  std::copy(report.begin(), report.begin() + count, buffer);
  return {HidRead::kDone, count};
}

// Taking and dropping the lock before notifying keeps a reader from missing this wake-up between
// checking its condition and starting to wait, since the interrupted flag is set outside the
// mutex.
void SimMouse::wake_readers() {
  { SIM_LOCK; }
  readers_cv_.notify_all();
}

#undef SIM_LOCK

namespace {

// A handle to one simulated device, counted in the bus's shared counters from construction to
// destruction. Its id tags feature calls so the device can tell handles apart; ids start at 1,
// leaving 0 to mean no outstanding exchange.
class SimHandle : public device::HidDevice {
 public:
  SimHandle(std::shared_ptr<SimMouse> mouse, std::shared_ptr<SimHidBus::Counters> counters,
            bool for_reading)
      : mouse_(std::move(mouse)),
        counters_(std::move(counters)),
        id_(counters_->next_handle.fetch_add(1)) {
    counters_->open.fetch_add(1);
    counters_->opened.fetch_add(1);
    if (for_reading) counters_->read_opened.fetch_add(1);
  }
  ~SimHandle() override { counters_->open.fetch_sub(1); }

  std::optional<HidCaps> caps() override { return mouse_->caps(); }
  bool get_feature(std::uint8_t* report, int length) override {
    return mouse_->get_feature(id_, report, length);
  }
  bool set_feature(const std::uint8_t* report, int length) override {
    return mouse_->set_feature(id_, report, length);
  }
  std::optional<std::wstring> string_descriptor(HidString which, int index, int) override {
    return mouse_->string_descriptor(which, index);
  }
  HidRead read_input(std::uint8_t* buffer, int length) override {
    return mouse_->read_input(interrupted_, buffer, length);
  }
  // Only reads through this handle see the flag. It stays set, so every later read on this handle
  // returns kInterrupted.
  void interrupt() override {
    interrupted_.store(true);
    mouse_->wake_readers();
  }

 private:
  std::shared_ptr<SimMouse> mouse_;
  std::shared_ptr<SimHidBus::Counters> counters_;
  const int id_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace

SimMouse& SimHidBus::add_mouse(std::wstring path) {
  if (path.empty()) path = L"\\\\?\\hid#sim_mouse#" + std::to_wstring(devices_.size());
  devices_.push_back(std::make_shared<SimMouse>(std::move(path), clock_));
  // The callback captures the shared log and its mutex by value, so it keeps them alive, and every
  // device of one bus appends to the same log.
  devices_.back()->set_wire(
      [log = wire_, mutex = wire_mutex_](const std::wstring& from, const Report& request) {
        std::lock_guard<std::mutex> hold(*mutex);
        log->emplace_back(from, request);
      });
  return *devices_.back();
}

SimMouse& SimHidBus::add_interface(int feature_length) {
  SimMouse& device = add_mouse(L"\\\\?\\hid#other#" + std::to_wstring(devices_.size()));
  device.set_feature_length(feature_length);
  return device;
}

std::vector<std::pair<std::wstring, Report>> SimHidBus::wire() const {
  std::lock_guard<std::mutex> hold(*wire_mutex_);
  return *wire_;
}

bool SimHidBus::enumerate(std::vector<std::wstring>* paths) {
  if (enumerate_fails_) return false;
  paths->clear();
  for (const auto& device : devices_) {
    if (!device->gone()) paths->push_back(device->path());
  }
  return true;
}

std::unique_ptr<device::HidDevice> SimHidBus::open(const std::wstring& path,
                                                   device::HidOpenMode mode) {
  if (open_fails_) return nullptr;
  for (const auto& device : devices_) {
    // The first device with that path that is not gone gets a new handle. Otherwise, or while
    // opening is set to fail, the result is nullptr.
    if (device->path() == path && !device->gone()) {
      return std::make_unique<SimHandle>(device, counters_, mode == device::HidOpenMode::kRead);
    }
  }
  return nullptr;
}

}  // namespace qz::fakes
