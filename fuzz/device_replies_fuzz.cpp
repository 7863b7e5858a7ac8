// Device replies and input reports of any content through the device link, against simulated
// mice whose answers a script may fail, overwrite or garble.
//
// Input (FuzzedDataProvider): the length of the tamper script and the script itself, whether the
// reader's window is missing, then up to three simulated devices (identity, texts, timing and
// faults of each), then a list of link operations with their arguments. The script is read by the
// HID layer between the link and the mice, one decision per call: pass the mouse's answer on, fail
// the call, overwrite the reply or its status byte, replace capabilities or texts, or deliver an
// input report of any length and content. When the script runs out every call passes.
//
// Checked after every operation: its result is one the link documents, it ended within the
// bound of its polls and sleeps (virtual time), no HID handle is left open, every feature report
// is the 9-byte one and every input read fits the 32-byte buffer, the device table holds only
// registered devices, and the reader's messages and queued events are exactly those that the
// delivered input report calls for.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/gmlib.h"
#include "device/hid_access.h"
#include "device/power_level.h"
#include "device/transport.h"
#include "fakes/device/recording_poster.h"
#include "fakes/device/sim_clock.h"
#include "fakes/device/sim_mouse.h"
#include "fuzz_check.h"
#include "settings/assignment.h"

namespace {

namespace dev = qz::device;

constexpr int kMaxDevices = 3;
constexpr dev::WindowHandle kWindow = 0x4242;

// The longest one feature-report exchange may take: the readiness polls, the guard sleeps, the
// command's delay and the reply polls.
constexpr std::uint64_t ExchangeMs(int delay_ms) {
  return (dev::kReadyPolls - 1) * dev::kPollIntervalMs + 2 * dev::kGuardSleepMs +
         static_cast<std::uint64_t>(delay_ms < 0 ? 0 : delay_ms) +
         (dev::kReplyPolls - 1) * dev::kPollIntervalMs;
}

// Decisions for the HID calls, read in order; 0 (pass) once used up.
class Script {
 public:
  explicit Script(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint8_t Next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::wstring Text(std::size_t max_length) {
    const std::size_t length = Next() % (max_length + 1);
    std::wstring text;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t low = Next();
      const std::uint8_t high = Next();
      text.push_back(static_cast<wchar_t>(low | high << 8));
    }
    return text;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// What the last input read delivered.
struct DeliveredRead {
  bool opened_for_read = false;  // an open for reading was attempted ...
  bool open_failed = false;      // ... and failed
  int reads = 0;
  dev::HidRead result;
  std::vector<std::uint8_t> bytes;
};

class TamperBus;

class TamperHandle : public dev::HidDevice {
 public:
  TamperHandle(std::unique_ptr<dev::HidDevice> inner, TamperBus& bus);
  ~TamperHandle() override;

  std::optional<dev::HidCaps> caps() override;
  bool get_feature(std::uint8_t* report, int length) override;
  bool set_feature(const std::uint8_t* report, int length) override;
  std::optional<std::wstring> string_descriptor(dev::HidString which, int index,
                                                int buffer_bytes) override;
  dev::HidRead read_input(std::uint8_t* buffer, int length) override;
  void interrupt() override { interrupted_ = true; }

 private:
  std::unique_ptr<dev::HidDevice> inner_;
  TamperBus& bus_;
  bool interrupted_ = false;
};

class TamperBus : public dev::HidAccess {
 public:
  TamperBus(qz::fakes::SimHidBus& sim, Script& script) : sim_(sim), script_(script) {}

  bool enumerate(std::vector<std::wstring>* paths) override {
    if (script_.Next() == 0xEE) return false;
    return sim_.enumerate(paths);
  }
  std::unique_ptr<dev::HidDevice> open(const std::wstring& path, dev::HidOpenMode mode) override {
    if (mode == dev::HidOpenMode::kRead) {
      read.opened_for_read = true;
      read.open_failed = true;
    }
    if (script_.Next() == 0xEE) return nullptr;
    std::unique_ptr<dev::HidDevice> inner = sim_.open(path, mode);
    if (!inner) return nullptr;
    if (mode == dev::HidOpenMode::kRead) read.open_failed = false;
    return std::make_unique<TamperHandle>(std::move(inner), *this);
  }

  Script& script() { return script_; }
  int open_handles = 0;
  DeliveredRead read;

 private:
  qz::fakes::SimHidBus& sim_;
  Script& script_;
};

TamperHandle::TamperHandle(std::unique_ptr<dev::HidDevice> inner, TamperBus& bus)
    : inner_(std::move(inner)), bus_(bus) {
  ++bus_.open_handles;
}

TamperHandle::~TamperHandle() {
  --bus_.open_handles;
}

std::optional<dev::HidCaps> TamperHandle::caps() {
  Script& s = bus_.script();
  switch (s.Next()) {
    case 0xE0:
      return std::nullopt;
    case 0xE1:
      return dev::HidCaps{static_cast<std::int8_t>(s.Next()), static_cast<std::int8_t>(s.Next())};
    default:
      return inner_->caps();
  }
}

bool TamperHandle::get_feature(std::uint8_t* report, int length) {
  QZ_FUZZ_CHECK(length == dev::kFeatureLength, "every poll reads the 9-byte feature report");
  Script& s = bus_.script();
  const std::uint8_t decision = s.Next();
  if (decision == 0xE0) return false;
  const bool ok = inner_->get_feature(report, length);
  if (decision == 0xE1) {  // a reply of any content
    for (int i = 1; i < length; ++i) report[i] = s.Next();
    return true;
  }
  if (decision == 0xE2) report[1] = s.Next();  // any status and command byte
  return ok;
}

bool TamperHandle::set_feature(const std::uint8_t* report, int length) {
  QZ_FUZZ_CHECK(length == dev::kFeatureLength, "every request is the 9-byte feature report");
  if (bus_.script().Next() == 0xE0) return false;
  return inner_->set_feature(report, length);
}

std::optional<std::wstring> TamperHandle::string_descriptor(dev::HidString which, int index,
                                                            int buffer_bytes) {
  Script& s = bus_.script();
  switch (s.Next()) {
    case 0xE0:
      return std::nullopt;
    case 0xE1:
      return s.Text(static_cast<std::size_t>(buffer_bytes));
    default:
      return inner_->string_descriptor(which, index, buffer_bytes);
  }
}

// Never waits: the report comes from the script, so the harness runs on one thread.
dev::HidRead TamperHandle::read_input(std::uint8_t* buffer, int length) {
  QZ_FUZZ_CHECK(length >= 1 && length <= dev::kInputReportSize,
                "an input read fits the 32-byte report buffer");
  DeliveredRead& r = bus_.read;
  ++r.reads;
  r.bytes.clear();
  Script& s = bus_.script();
  if (interrupted_) {
    r.result = {dev::HidRead::kInterrupted, 0};
    return r.result;
  }
  const std::uint8_t decision = s.Next();
  if (decision == 0xE0) {
    r.result = {dev::HidRead::kFailed, 0};
  } else if (decision == 0xE1) {
    r.result = {dev::HidRead::kInterrupted, 0};
  } else {
    // Any length up to the buffer's; mostly a vendor event report, else any bytes.
    const int count = decision < 0x80 ? length : std::min<int>(length, s.Next() % 40);
    for (int i = 0; i < count; ++i) r.bytes.push_back(s.Next());
    if (decision < 0x80 && count >= 4) {
      r.bytes[0] = dev::kInputReportId;
      r.bytes[1] = dev::kMarkerByte;
      r.bytes[3] = decision & 1 ? dev::kEventButtons : dev::kEventTilt;
    }
    std::copy(r.bytes.begin(), r.bytes.end(), buffer);
    r.result = {dev::HidRead::kDone, count};
  }
  return r.result;
}

struct Rig;

// Serves a slot with one read on the calling thread, then leaves it idle, as a reader that
// found nothing more to read does.
class OneReadHost : public dev::ReaderHost {
 public:
  explicit OneReadHost(Rig& rig) : rig_(rig) {}
  bool serve(int slot) override;

 private:
  Rig& rig_;
};

struct Rig {
  Rig(Script& script) : bus(sim, script), host(*this) { clock.set_recording(false); }

  // One read_input_report, checked against what the read delivered.
  int Read(int slot);

  qz::fakes::SimClock clock;
  qz::fakes::SimHidBus sim{clock};
  TamperBus bus;
  qz::fakes::RecordingPoster poster;
  qz::AssignmentSet applied;
  dev::LinkShared shared;
  dev::gmlib lib{bus, clock, poster, applied, shared};
  OneReadHost host;
  std::set<std::wstring> paths;
  int devices = 0;

  // The model of the window's side: the window handle, whether posts are refused, the events
  // each slot's 12180 messages announced, and each slot's report buffer.
  dev::WindowHandle window = 0;
  bool refuse = false;
  std::array<std::deque<dev::InputEvent>, dev::kSlots> events;
  std::array<std::array<std::uint8_t, dev::kInputReportSize>, dev::kSlots> buffers{};
};

bool OneReadHost::serve(int slot) {
  QZ_FUZZ_CHECK(slot >= 0 && slot < dev::kSlots, "a reader is asked for a real slot only");
  rig_.lib.set_reader_state(slot, dev::kReaderRunning);
  rig_.Read(slot);
  rig_.lib.change_reader_state(slot, dev::kReaderRunning, dev::kReaderIdle);
  return true;
}

int Rig::Read(int slot) {
  bus.read = {};
  const std::size_t posted = poster.messages().size();
  const int result = lib.read_input_report(slot);
  const std::vector<qz::fakes::PostedMessage> all = poster.messages();
  const std::vector<qz::fakes::PostedMessage> sent(all.begin() + static_cast<long>(posted),
                                                   all.end());
  const DeliveredRead& r = bus.read;
  const bool deliver = window != 0 && !refuse;

  if (!r.opened_for_read) {
    QZ_FUZZ_CHECK(result == 0 && sent.empty(), "a slot without a reader posts nothing");
    return result;
  }
  if (r.open_failed) {
    QZ_FUZZ_CHECK(result == 0, "a reader path that cannot be opened reads nothing");
    QZ_FUZZ_CHECK(lib.reader_path(slot).empty(), "a path that cannot be opened is emptied");
    QZ_FUZZ_CHECK(sent.size() == (deliver ? 1u : 0u), "one message for a failed open");
    if (deliver) {
      QZ_FUZZ_CHECK(sent[0] == (qz::fakes::PostedMessage{window, dev::kMsgOpenFailed,
                                                         static_cast<std::uintptr_t>(slot), 0}),
                    "a failed open posts 12182 with the slot");
    }
    return result;
  }
  QZ_FUZZ_CHECK(result == 1 && r.reads == 1, "an opened reader path gets one read");

  // The slot's buffer: report id 1 and marker 0 preset, then the delivered bytes.
  auto& buffer = buffers[static_cast<std::size_t>(slot)];
  buffer[0] = dev::kInputReportId;
  buffer[1] = 0;
  std::copy(r.bytes.begin(), r.bytes.end(), buffer.begin());
  const int count = r.result.status == dev::HidRead::kDone ? r.result.count : 0;
  const bool event_report = buffer[0] == dev::kInputReportId && buffer[1] == dev::kMarkerByte;
  auto& queue = events[static_cast<std::size_t>(slot)];
  const bool queued = event_report && window != 0 && !refuse &&
                      static_cast<int>(queue.size()) < dev::kEventQueueDepth;

  QZ_FUZZ_CHECK(sent.size() == (deliver ? 1u : 0u), "one message per read");
  if (deliver) {
    const std::uint32_t message = queued ? dev::kMsgInputReport : dev::kMsgReadEnded;
    QZ_FUZZ_CHECK(sent[0] == (qz::fakes::PostedMessage{window, message,
                                                       static_cast<std::uintptr_t>(slot), count}),
                  "an event report posts 12180, any other read 12181, with the byte count");
  }
  if (queued) queue.push_back({buffer[3], buffer[4]});
  return result;
}

// Mostly the first few slots, so that steps meet on the same slot; sometimes the last one, one
// outside the table, or any.
int ConsumeSlot(FuzzedDataProvider& in) {
  switch (const int pick = in.ConsumeIntegralInRange<int>(0, 7)) {
    case 4:
      return -1;
    case 5:
      return dev::kSlots;
    case 6:
      return dev::kSlots - 1;
    case 7:
      return in.ConsumeIntegralInRange<int>(-2, dev::kSlots + 1);
    default:
      return pick;
  }
}

void AddDevice(Rig& rig, FuzzedDataProvider& in) {
  const std::uint8_t kind = in.ConsumeIntegral<std::uint8_t>();
  qz::fakes::SimMouse& m = (kind & 0x0F) == 0x0F
                               ? rig.sim.add_interface(in.ConsumeIntegralInRange<int>(0, 40))
                               : rig.sim.add_mouse();
  rig.paths.insert(m.path());
  ++rig.devices;
  // Every value is read into a variable of its own first: the order of the reads is the input's
  // layout, and the order in which arguments are evaluated is not fixed.
  if (in.ConsumeBool()) {
    const std::uint8_t byte2 = in.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t byte3 = in.ConsumeIntegral<std::uint8_t>();
    m.set_identity_bytes(byte2, byte3);
  }
  const std::uint8_t info_byte = in.ConsumeIntegral<std::uint8_t>();
  const std::uint16_t info_word = in.ConsumeIntegral<std::uint16_t>();
  const std::uint8_t info_tail = in.ConsumeIntegral<std::uint8_t>();
  m.set_info(info_byte, info_word, info_tail);
  m.set_name(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 8)));
  m.set_power_level(in.ConsumeIntegral<std::uint8_t>());
  m.set_processing_ms(in.ConsumeIntegralInRange<int>(0, 1000));
  m.set_input_length(in.ConsumeIntegralInRange<int>(-2, 64));
  const std::uint8_t faults = in.ConsumeIntegral<std::uint8_t>();
  if (faults & 0x01) m.set_never_ready(true);
  if (faults & 0x02) m.set_busy_polls(in.ConsumeIntegralInRange<int>(0, 40));
  if (faults & 0x04) m.set_reply_never_ready(true);
  if (faults & 0x08) m.set_reply_busy_too(true);
  if (faults & 0x10) {
    const int count = in.ConsumeIntegralInRange<int>(-1, 3);
    const int after = in.ConsumeIntegralInRange<int>(0, 6);
    m.lose_requests(count, after);
  }
  if (faults & 0x20) m.set_garbage(true, in.ConsumeIntegral<std::uint32_t>());
  if (faults & 0x40) m.vanish_after(in.ConsumeIntegralInRange<int>(0, 200));
}

void CheckTable(Rig& rig) {
  const int count = rig.lib.device_count();
  QZ_FUZZ_CHECK(count >= 0 && count <= std::min(rig.devices, dev::kSlots),
                "the table holds no more devices than the bus has");
  std::set<std::wstring> seen;
  for (int s = 0; s < count; ++s) {
    QZ_FUZZ_CHECK(rig.lib.present(s) == 1, "a registered slot is present");
    QZ_FUZZ_CHECK(rig.lib.feature_length(s) == dev::kFeatureLength,
                  "a registered slot has the 9-byte feature report");
    const std::wstring path = rig.lib.device_path(s);
    QZ_FUZZ_CHECK(rig.paths.count(path) == 1, "a registered slot names a device of the bus");
    QZ_FUZZ_CHECK(seen.insert(path).second, "a device is registered once");
    const int number = rig.lib.device_number(s);
    QZ_FUZZ_CHECK(number >= dev::kFirstDeviceNumber && number < dev::kDeviceNumberModulus,
                  "device numbers run from 3 to 253");
  }
}

bool IsResult(int r) {
  return r == dev::kOk || r == dev::kFailed || r == dev::kOpenFailed;
}

// One operation of the link; returns the longest time it may take.
std::uint64_t Step(Rig& rig, FuzzedDataProvider& in) {
  dev::gmlib& lib = rig.lib;
  const std::uint64_t refresh_bound = 3 * ExchangeMs(dev::kIdentifyDelayMs) * rig.devices;
  dev::Request buffer{};
  // Arguments are read in order into variables (the order of evaluating arguments is not fixed).
  const int op = in.ConsumeIntegralInRange<int>(0, 29);
  const bool addressed = (op >= 4 && op <= 18) || (op >= 21 && op <= 23);
  const int slot = addressed ? ConsumeSlot(in) : 0;
  switch (op) {
    case 0:
      QZ_FUZZ_CHECK(lib.refresh_devices() == 0, "refresh returns 0");
      return refresh_bound;
    case 1:
      QZ_FUZZ_CHECK(lib.clear_devices() == 0 && lib.device_count() == 0, "clear empties the table");
      return 0;
    case 2:
      QZ_FUZZ_CHECK(lib.scan_and_reset() == 0, "scan and reset returns 0");
      return (ExchangeMs(dev::kResetIdentifyDelayMs) + dev::kResetModeGapMs) * rig.devices;
    case 3: {
      std::array<std::uint8_t, dev::kFeatureLength> report{};
      for (auto& b : report) b = in.ConsumeIntegral<std::uint8_t>();
      QZ_FUZZ_CHECK(lib.broadcast_feature(report) == 0, "broadcast returns 0");
      return 0;
    }
    case 4:
      QZ_FUZZ_CHECK(lib.read_device_info(slot) == 0, "device info returns 0");
      return ExchangeMs(5);
    case 5:
      QZ_FUZZ_CHECK(IsResult(lib.command_0_3(slot, buffer)), "command 0/3 result");
      return ExchangeMs(1);
    case 6:
      QZ_FUZZ_CHECK(IsResult(lib.command_1_2(slot)), "command 1/2 result");
      return ExchangeMs(120);
    case 7:
      QZ_FUZZ_CHECK(IsResult(lib.command_1_2_kept(slot)), "command 1/2 kept result");
      return (dev::kKeptPolls - 1) * dev::kPollIntervalMs * 2 + dev::kGuardSleepMs +
             dev::kKeptSettleMs;
    case 8: {
      const int address = in.ConsumeIntegral<int>();
      QZ_FUZZ_CHECK(IsResult(lib.read_memory(slot, address, buffer)), "memory read result");
      return ExchangeMs(0);
    }
    case 9: {
      const int address = in.ConsumeIntegral<int>();
      const std::uint8_t value = in.ConsumeIntegral<std::uint8_t>();
      QZ_FUZZ_CHECK(IsResult(lib.write_memory_1(slot, address, value)), "memory write result");
      return ExchangeMs(1);
    }
    case 10: {
      const int address = in.ConsumeIntegral<int>();
      const std::uint8_t first = in.ConsumeIntegral<std::uint8_t>();
      const std::uint8_t second = in.ConsumeIntegral<std::uint8_t>();
      QZ_FUZZ_CHECK(IsResult(lib.write_memory_2(slot, address, first, second)),
                    "memory write result");
      return ExchangeMs(1);
    }
    case 11: {
      const int address = in.ConsumeIntegral<int>();
      const int count = in.ConsumeIntegralInRange<int>(-2, 260);
      // Exactly `count` bytes, so that a read past them is caught.
      const std::vector<std::uint8_t> data =
          in.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(std::max(count, 0)));
      if (static_cast<int>(data.size()) < count) return 0;
      const int r =
          lib.write_memory_block(slot, address, data.empty() ? nullptr : data.data(), count);
      QZ_FUZZ_CHECK(IsResult(r), "memory block result");
      return 6 * ExchangeMs(1) + ExchangeMs(10) + 1;
    }
    case 12: {
      const int address = in.ConsumeIntegral<int>();
      std::array<std::uint8_t, 32> data{};
      for (auto& b : data) b = in.ConsumeIntegral<std::uint8_t>();
      QZ_FUZZ_CHECK(IsResult(lib.write_memory_32(slot, address, data)), "memory block result");
      return 6 * ExchangeMs(1) + ExchangeMs(6);
    }
    case 13:
      QZ_FUZZ_CHECK(IsResult(lib.read_power_level(slot, buffer)), "power read result");
      return ExchangeMs(0);
    case 14: {
      const int level = in.ConsumeIntegral<int>();
      QZ_FUZZ_CHECK(IsResult(lib.write_power_level(slot, level)), "power write result");
      return ExchangeMs(0);
    }
    case 15:
      QZ_FUZZ_CHECK(IsResult(lib.commit_settings(slot)), "commit result");
      return ExchangeMs(100);
    case 16: {
      const int mode = in.ConsumeIntegral<std::uint8_t>();
      const int delay = in.ConsumeIntegralInRange<int>(0, 200);
      QZ_FUZZ_CHECK(IsResult(lib.set_report_mode(slot, mode, delay)), "report mode result");
      return ExchangeMs(delay);
    }
    case 17: {
      const std::uint8_t mask = in.ConsumeIntegral<std::uint8_t>();
      QZ_FUZZ_CHECK(IsResult(lib.set_button_mask(slot, mask)), "button mask result");
      return ExchangeMs(0);
    }
    case 18:
      QZ_FUZZ_CHECK(lib.disable_reporting(slot) == 0, "disable reporting returns 0");
      return ExchangeMs(0);
    case 19: {
      const int step = in.ConsumeBool() ? dev::kPowerUp : dev::kPowerDown;
      const bool registered = lib.device_count() > 0;
      const std::optional<std::wstring> text = dev::step_power_level(lib, step);
      QZ_FUZZ_CHECK(registered || !text, "no device, no power step");
      if (text) {
        const std::wstring digits = text->substr(std::min<std::size_t>(6, text->size()));
        QZ_FUZZ_CHECK(text->rfind(L"power:", 0) == 0 && !digits.empty() && std::stoi(digits) >= 0 &&
                          std::stoi(digits) <= dev::kPowerLevelMask,
                      "the power text shows a level from 0 to 127");
      }
      return ExchangeMs(0) * 2 + ExchangeMs(100) + 3 * dev::kPowerStepGapMs;
    }
    case 20:
      rig.window = in.ConsumeBool() ? kWindow : 0;
      lib.set_notify_window(rig.window);
      return 0;
    case 21: {
      std::wstring path;
      switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
          path = lib.device_path(ConsumeSlot(in));
          break;
        case 1:
          if (!rig.paths.empty()) path = *rig.paths.begin();
          break;
        default:
          path = L"\\\\?\\hid#nowhere";
          break;
      }
      const int length = in.ConsumeIntegralInRange<int>(-2, 40);
      const int r = lib.arm_reader(slot, path, length);
      const bool valid =
          slot >= 0 && slot < dev::kSlots && length >= 1 && length <= dev::kInputReportSize;
      QZ_FUZZ_CHECK(r == (valid ? 1 : 0), "a reader is armed for a real slot and length only");
      return 0;
    }
    case 22:
      rig.Read(slot);
      return dev::kOpenFailedPauseMs;
    case 23: {
      dev::InputEvent event;
      const bool taken = rig.lib.take_input_event(slot, &event);
      if (slot < 0 || slot >= dev::kSlots) {
        QZ_FUZZ_CHECK(!taken, "no events for a slot that does not exist");
        return 0;
      }
      auto& queue = rig.events[static_cast<std::size_t>(slot)];
      QZ_FUZZ_CHECK(taken == !queue.empty(), "an event waits for each 12180 message");
      if (taken) {
        QZ_FUZZ_CHECK(event == queue.front(), "the event is bytes 3 and 4 of its report");
        queue.pop_front();
      }
      return 0;
    }
    case 24:
      QZ_FUZZ_CHECK(lib.stop_readers() == 0, "stop readers returns 0");
      return 0;
    case 25: {
      std::array<bool, dev::kSlots> running{};
      for (int s = 0; s < dev::kSlots; ++s) running[s] = lib.reader_state(s) == dev::kReaderRunning;
      QZ_FUZZ_CHECK(lib.rearm_devices() == 0, "re-arm returns 0");
      for (int s = 0; s < dev::kSlots; ++s) {
        const int state = lib.reader_state(s);
        QZ_FUZZ_CHECK(!running[s] || state == dev::kReaderIdle || state == dev::kReaderRunning,
                      "re-arm settles every reader it stopped");
      }
      const std::uint64_t per_device =
          ExchangeMs(2) + dev::kReaderStartGapMs + ExchangeMs(0) + dev::kOpenFailedPauseMs;
      const auto stopped =
          static_cast<std::uint64_t>(std::count(running.begin(), running.end(), true));
      return stopped * dev::kStopAckWaitMs + refresh_bound + per_device * rig.devices;
    }
    case 26:
      lib.set_reader_host(in.ConsumeBool() ? &rig.host : nullptr);
      return 0;
    case 27:
      rig.refuse = in.ConsumeBool();
      rig.poster.set_refuse(rig.refuse);
      return 0;
    case 28: {
      const int slot = in.ConsumeIntegralInRange<int>(0, qz::kSlotCount - 1);
      rig.applied.StoreEntry(slot, {in.ConsumeIntegral<qz::ActionCode>(), {}});
      return 0;
    }
    default: {
      const int reader = ConsumeSlot(in);
      lib.set_reader_state(reader, in.ConsumeIntegralInRange<int>(0, 3));
      return 0;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t script_length = in.ConsumeIntegralInRange<std::size_t>(0, 4095);
  Script script(in.ConsumeBytes<std::uint8_t>(script_length));
  Rig rig(script);
  rig.window = in.ConsumeBool() ? 0 : kWindow;
  rig.lib.set_notify_window(rig.window);
  const int devices = in.ConsumeIntegralInRange<int>(0, kMaxDevices);
  for (int i = 0; i < devices; ++i) AddDevice(rig, in);

  while (in.remaining_bytes() > 0) {
    const std::uint64_t start = rig.clock.now_ms();
    const std::uint64_t bound = Step(rig, in);
    QZ_FUZZ_CHECK(rig.clock.now_ms() - start <= bound, "an operation ends within its bound");
    QZ_FUZZ_CHECK(rig.bus.open_handles == 0, "no HID handle is left open");
    CheckTable(rig);
  }

  // Nothing keeps the device lock: another thread can take it at once.
  bool free = false;
  std::thread([&] {
    free = rig.shared.lock.try_lock();
    if (free) rig.shared.lock.unlock();
  }).join();
  QZ_FUZZ_CHECK(free, "the device lock is free after every operation");
  return 0;
}
