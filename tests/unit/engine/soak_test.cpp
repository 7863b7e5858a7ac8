// A long run of random input through the whole engine: several input sources feed raw-input
// records (the bytes as the system delivers them) through one monitor thread, the window thread
// adds tilt reports of the mouse, and the button worker, the dispatcher and injection end in a
// recording sink. Every press must come out as exactly one press and one release of what its
// slot does, in order, with nothing lost and nothing left down.
//
// QZ_SOAK_EVENTS sets the number of input events (default one million); the thread sanitizer
// run uses fewer.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"

namespace qz {
namespace {

using namespace win;

long SoakEvents() {
  const char* text = std::getenv("QZ_SOAK_EVENTS");
  const long events = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return events > 0 ? events : 1'000'000;
}

// One raw-input record as GetRawInputData hands it over.
struct Record {
  std::array<std::uint8_t, 64> bytes{};
  std::size_t size = 0;

  template <typename T>
  void Put(std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }
  std::span<const std::uint8_t> Span() const { return {bytes.data(), size}; }
};

Record MouseRecord(std::uint16_t flags, std::int16_t data, std::uint32_t extra) {
  Record r;
  r.size = raw_layout::kMouseRecordSize;
  r.Put<std::uint32_t>(raw_layout::kTypeOffset, kRimTypeMouse);
  r.Put(raw_layout::kMouseButtonFlags, flags);
  r.Put(raw_layout::kMouseButtonData, data);
  r.Put(raw_layout::kMouseExtraInfo, extra);
  return r;
}

// A record of the mouse's vendor collection holding one five-byte report.
Record VendorRecord(std::uint8_t kind, std::uint8_t value) {
  const std::uint8_t report[5] = {1, 0x12, 0, kind, value};
  Record r;
  r.size = raw_layout::kHidDataOffset + sizeof report;
  r.Put<std::uint32_t>(raw_layout::kTypeOffset, kRimTypeHid);
  r.Put<std::uint32_t>(raw_layout::kHidSizeOffset, sizeof report);
  r.Put<std::uint32_t>(raw_layout::kHidCountOffset, 1);
  std::memcpy(r.bytes.data() + raw_layout::kHidDataOffset, report, sizeof report);
  return r;
}

// The system's input queue: many sources, one raw-input thread. A full queue holds the sources
// back; nothing in it is merged or dropped.
class SystemQueue {
 public:
  void Push(const Record& record) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return records_.size() < kCapacity; });
    records_.push_back(record);
    ready_.notify_one();
  }
  // False once every source has finished and the queue is empty.
  bool Pop(Record& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !records_.empty() || sources_ == 0; });
    if (records_.empty()) return false;
    out = records_.front();
    records_.pop_front();
    room_.notify_one();
    return true;
  }
  void AddSource() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sources_;
  }
  void SourceDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    --sources_;
    ready_.notify_all();
  }

 private:
  static constexpr std::size_t kCapacity = 4096;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Record> records_;
  int sources_ = 0;
};

// What each slot does: something held while the button is, with keys or buttons of its own so
// that the records tell which slot they belong to, and a launcher, which acts on the press only.
void Assign(AssignmentSet& applied) {
  applied.StoreEntry(kLeftButton, {action::kKeyCombo, {1, 0x2E}});  // Ctrl-C
  applied.StoreEntry(kRightButton, {action::kRightClick, {}});
  applied.StoreEntry(kWheelButton, {action::kKeyCombo, {2, 0}});  // Shift
  applied.StoreEntry(kButton4, {action::kKeyCombo, {kVirtualKeyFlag, 0xAF}});
  applied.StoreEntry(kButton5, {action::kLeftClick, {}});
  applied.StoreEntry(kButton6, {action::kNotepad, {}});
}

// The controls each held slot presses (as fakes::ControlOf names them).
const std::vector<std::vector<std::string>> kSlotControls = {
    {"key vk=0 scan=1D", "key vk=0 scan=2E"},
    {"mouse right0"},
    {"key vk=0 scan=2A", "key vk=0 scan=0"},
    {"key vk=AF scan=0"},
    {"mouse left0"},
    {},
};

struct ButtonFlags {
  std::uint16_t down, up;
};
constexpr ButtonFlags kFlags[] = {{kRiMouseLeftDown, kRiMouseLeftUp},
                                  {kRiMouseRightDown, kRiMouseRightUp},
                                  {kRiMouseMiddleDown, kRiMouseMiddleUp},
                                  {kRiMouseButton4Down, kRiMouseButton4Up},
                                  {kRiMouseButton5Down, kRiMouseButton5Up}};

// One input source (a mouse, a pen, a remote session): owns two of the buttons and sends random
// presses, releases, clicks within one record, both buttons at once, injected records that must
// change nothing, horizontal wheel steps to the left and records that must be ignored. Counts
// the presses it sends.
class Source {
 public:
  Source(std::array<int, 2> slots, unsigned seed) : slots_(slots), random_(seed) {}

  void Run(long events, SystemQueue& queue) {
    for (long i = 0; i < events; ++i) queue.Push(Next());
    for (int slot : slots_) {
      if (down_[slot]) queue.Push(Toggle(slot));
    }
    queue.SourceDone();
  }

  std::array<long, kSlotCount> presses{};
  long wheel_notches = 0;  // wheel records of at least one notch

 private:
  Record Next() {
    const int pick = static_cast<int>(random_() % 100);
    const int slot = slots_[random_() % 2];
    if (pick < 60) return Toggle(slot);
    if (pick < 70 && slot != kButton6 && !down_[slot]) {  // a click within one record
      ++presses[slot];
      return MouseRecord(static_cast<std::uint16_t>(kFlags[slot].down | kFlags[slot].up), 0, 0);
    }
    if (pick < 78 && slots_[1] != kButton6) {  // both buttons change in one record
      std::uint16_t flags = 0;
      for (int s : slots_) {
        flags |= down_[s] ? kFlags[s].up : kFlags[s].down;
        if (!down_[s]) ++presses[s];
        down_[s] = !down_[s];
      }
      return MouseRecord(flags, 0, 0);
    }
    if (pick < 86) {  // the program's own injected events change no button
      const std::uint16_t flags = static_cast<std::uint16_t>(random_() & 0x3FF);
      return MouseRecord(flags, 0, kInjectedMarker);
    }
    if (pick < 95) {  // a horizontal wheel step to the left; less than a notch does nothing
      const int delta = -static_cast<int>(random_() % 4) * 60;
      if (delta <= -120) ++wheel_notches;
      return MouseRecord(kRiMouseHWheel, static_cast<std::int16_t>(delta), 0);
    }
    switch (random_() % 3) {
      case 0:
        return VendorRecord(kReportTilt, 1);  // not a button report
      case 1: {
        Record r = MouseRecord(kFlags[0].down, 0, 0);
        r.size = raw_layout::kMouseRecordSize - 1;  // cut short
        return r;
      }
      default: {
        Record r = MouseRecord(kFlags[0].down, 0, 0);
        r.Put<std::uint32_t>(raw_layout::kTypeOffset, kRimTypeKeyboard);
        return r;
      }
    }
  }

  Record Toggle(int slot) {
    const bool press = !down_[slot];
    down_[slot] = press;
    if (press) ++presses[slot];
    if (slot == kButton6) return VendorRecord(kReportButtons, press ? 0x20 : 0);
    return MouseRecord(press ? kFlags[slot].down : kFlags[slot].up, 0, 0);
  }

  std::array<int, 2> slots_;
  std::mt19937 random_;
  std::array<bool, kSlotCount> down_{};
};

TEST(EngineSoak, AMillionRandomEventsLoseNothingAndLeaveNothingHeld) {
  const long events = SoakEvents();
  AssignmentSet applied;
  Assign(applied);
  fakes::RecordingSink sink;
  fakes::FakeSleeper sleeper;
  fakes::RecordingLauncher launcher;
  fakes::FakeDesktop desktop;
  fakes::RecordingUi ui;
  LocalSignal buttons, tilt, window_switch;
  Engine engine(applied, {sink, sleeper, launcher, desktop, desktop, ui},
                {buttons, tilt, window_switch});
  engine.StartTiltWorker();
  engine.StartWindowSwitchWorker();
  // The button worker's body on a thread of the test's: it can be ended without Engine::Stop,
  // whose release-everything would hide what the dispatcher left down.
  std::thread button_worker([&] {
    while (buttons.Wait()) engine.RunQueuedReports();
  });

  // The sources are far quicker than a hand on a mouse: the raw-input thread and the window
  // thread wait while the button worker is behind by more than most of its queue, so that
  // the test sees the lossless path (the full queue's policy has tests of its own).
  const auto keep_pace = [&] {
    while (engine.queue().Size() > ReportQueue::kDefaultCapacity * 3 / 4) {
      std::this_thread::yield();
    }
  };

  const long device_tilts = events / 50;
  const long per_source = (events - device_tilts) / 3;
  std::vector<Source> sources = {Source({kLeftButton, kRightButton}, 11),
                                 Source({kWheelButton, kButton4}, 12),
                                 Source({kButton5, kButton6}, 13)};
  SystemQueue system;
  for (std::size_t i = 0; i < sources.size(); ++i) system.AddSource();
  std::vector<std::thread> threads;
  for (Source& source : sources) {
    threads.emplace_back([&source, &system, per_source] { source.Run(per_source, system); });
  }
  std::thread monitor([&] {
    Record record;
    while (system.Pop(record)) {
      keep_pace();
      engine.OnRawInputRecord(record.Span());
    }
  });
  // The window thread: tilt reports of the mouse, to the right or none.
  long device_right = 0;
  std::thread window([&] {
    std::mt19937 random(14);
    for (long i = 0; i < device_tilts; ++i) {
      keep_pace();
      const std::uint8_t value = random() % 4 == 0 ? 0 : 1;
      if (value != 0) ++device_right;
      engine.OnDeviceReport({kReportTilt, value});
    }
  });
  for (std::thread& t : threads) t.join();
  monitor.join();
  window.join();
  buttons.Close();
  button_worker.join();
  engine.RunQueuedReports();  // whatever the worker had not reached when it was closed

  EXPECT_EQ(engine.queue().Overflows(), 0u);
  EXPECT_EQ(engine.intake().ButtonState(), 0u);
  EXPECT_EQ(engine.dispatcher().PreviousButtonState(), 0);

  // Each press of a held slot: its keys or button down once, then up once, in that order.
  const fakes::RecordingSink::Balance balance = sink.Check();
  EXPECT_EQ(balance.fault, "");
  EXPECT_EQ(balance.held, std::vector<std::string>{});
  long presses = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    long sent = 0;
    for (const Source& source : sources) sent += source.presses[slot];
    presses += sent;
    EXPECT_GT(sent, per_source / 20) << "slot " << slot;
    for (const std::string& control : kSlotControls[slot]) {
      const auto it = balance.presses.find(control);
      EXPECT_EQ(it == balance.presses.end() ? 0 : it->second, sent) << control;
    }
    if (slot == kButton6) {
      EXPECT_EQ(static_cast<long>(launcher.Starts().size()), sent);
    }
  }

  // Every tilt report of the mouse is one step; the wheel's steps (all to the left) may merge
  // while the tilt worker is busy, never more steps than wheel events.
  engine.Stop();
  long wheel_steps = 0, right = 0, none = 0;
  for (const std::string& request : ui.Requests()) {
    wheel_steps += request == "tilt left";
    right += request == "tilt right";
    none += request == "tilt none";
  }
  long notches = 0;
  for (const Source& source : sources) notches += source.wheel_notches;
  EXPECT_EQ(right, device_right);
  EXPECT_EQ(none, device_tilts - device_right);
  EXPECT_GT(wheel_steps, 0);
  EXPECT_LE(wheel_steps, notches);

  std::printf("soak: %ld events, %ld presses, %zu injected records, %ld tilt steps\n", events,
              presses, sink.Records().size(), wheel_steps + right + none);
}

}  // namespace
}  // namespace qz
