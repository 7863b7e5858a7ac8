// The engine's threads together: raw input, the button worker and the window thread's road into
// the dispatcher, run at full speed against each other (also under the thread sanitizer).
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include "engine/launch_queue.h"
#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"

namespace qz {
namespace {

using namespace win;

// Every slot does something that is held while the button is, each with keys or buttons of
// its own, so that the records show which press each release belongs to.
void AssignHeldActions(AssignmentSet& applied) {
  applied.StoreEntry(kLeftButton, {action::kKeyCombo, {1, 0x2E}});  // Ctrl-C
  applied.StoreEntry(kRightButton, {action::kRightClick, {}});
  applied.StoreEntry(kWheelButton, {action::kKeyCombo, {2, 0}});  // Shift
  applied.StoreEntry(kButton4, {action::kKeyCombo, {kVirtualKeyFlag, 0xAF}});
  applied.StoreEntry(kButton5, {action::kLeftClick, {}});
  applied.StoreEntry(kButton6, {action::kKeyCombo, {0x10, 0x1E}});  // right Ctrl-A
}

// The control that stands for each slot's key or button in the records.
const std::array<const char*, kSlotCount> kSlotControl = {"key vk=0 scan=2E", "mouse right0",
                                                          "key vk=0 scan=0",  "key vk=AF scan=0",
                                                          "mouse left0",      "key vk=0 scan=1E"};

constexpr std::uint16_t kDownFlags[] = {kRiMouseLeftDown, kRiMouseRightDown, kRiMouseMiddleDown,
                                        kRiMouseButton4Down, kRiMouseButton5Down};
constexpr std::uint16_t kAllUp =
    kRiMouseLeftUp | kRiMouseRightUp | kRiMouseMiddleUp | kRiMouseButton4Up | kRiMouseButton5Up;

// Random raw input: records of random button flags (sometimes several, sometimes a press and
// its release together, sometimes marked as injected) and vendor reports of Button 6th. Keeps
// its own copy of the raw state to count the presses that the intake hands on.
struct RandomInput {
  explicit RandomInput(unsigned seed) : random(seed) {}

  void Feed(RawInputIntake& intake, const AssignmentSet& applied) {
    if (random() % 8 == 0) {
      const std::uint8_t report[] = {1, 0x12, 0, 4,
                                     static_cast<std::uint8_t>(random() % 2 ? 0x20 : 0)};
      Count(ApplyVendorReport(state, report).state);
      intake.OnVendorReport(report);
      return;
    }
    auto flags = static_cast<std::uint16_t>(kDownFlags[random() % 5] << (random() % 2));
    if (random() % 4 == 0) flags |= static_cast<std::uint16_t>(1u << (random() % 10));
    const RawMouseRecord record{flags, 0, random() % 16 == 0 ? kInjectedMarker : 0};
    const RawMouseEffect effect = ApplyRawMouse(state, record, applied);
    for (int i = 0; i < effect.state_count; ++i) Count(effect.states[i]);
    intake.OnMouse(record);
  }
  void ReleaseEverything(RawInputIntake& intake, const AssignmentSet& applied) {
    const std::uint8_t report[] = {1, 0x12, 0, 4, 0};
    intake.OnVendorReport(report);
    Count(ApplyVendorReport(state, report).state);
    const RawMouseRecord all_up{kAllUp, 0, 0};
    const RawMouseEffect effect = ApplyRawMouse(state, all_up, applied);
    for (int i = 0; i < effect.state_count; ++i) Count(effect.states[i]);
    intake.OnMouse(all_up);
  }
  void Count(std::uint32_t next) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if ((next & ~state) & (1u << slot)) ++presses[slot];
    }
    state = next;
  }

  std::mt19937 random;
  std::uint32_t state = 0;
  std::array<int, kSlotCount> presses{};
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { AssignHeldActions(applied); }

  EngineSeams Seams() { return {sink, sleeper, launcher, desktop, desktop, ui}; }
  EngineSignals Signals() { return {buttons, tilt, window_switch}; }

  // The button worker's body on a thread of the test's, so that the test can end it without the
  // release-everything of Engine::Stop hiding what would have been left down.
  std::thread ButtonWorker(Engine& engine) {
    return std::thread([this, &engine] {
      while (buttons.Wait()) engine.RunQueuedReports();
    });
  }
  // Ends the worker and dispatches what it left queued, on this thread.
  void Finish(Engine& engine, std::thread& worker) {
    buttons.Close();
    worker.join();
    engine.RunQueuedReports();
  }

  AssignmentSet applied;
  fakes::RecordingSink sink;
  fakes::FakeSleeper sleeper;
  fakes::RecordingLauncher launcher;
  fakes::FakeDesktop desktop;
  fakes::RecordingUi ui;
  LocalSignal buttons, tilt, window_switch;
};

// The raw-input side and the button worker on threads of their own: every change of the raw
// state reaches the dispatcher, so the sink sees exactly as many presses as the raw state had,
// each followed by its own release, and nothing stays down.
TEST_F(EngineTest, ABurstOfRawInputLosesNoPressAndNoRelease) {
  constexpr int kRecords = 40000;
  Engine engine(applied, Seams(), Signals(), 2 * kRecords + 2);
  RandomInput input(1);
  std::thread worker = ButtonWorker(engine);
  std::thread raw([&] {
    for (int i = 0; i < kRecords; ++i) input.Feed(engine.intake(), applied);
    input.ReleaseEverything(engine.intake(), applied);
  });
  raw.join();
  Finish(engine, worker);

  EXPECT_EQ(engine.queue().Overflows(), 0u);
  EXPECT_EQ(engine.dispatcher().PreviousButtonState(), 0);
  const fakes::RecordingSink::Balance balance = sink.Check();
  EXPECT_EQ(balance.fault, "");
  EXPECT_EQ(balance.held, std::vector<std::string>{});
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_GT(input.presses[slot], 100) << slot;
    const auto it = balance.presses.find(kSlotControl[slot]);
    EXPECT_EQ(it == balance.presses.end() ? 0 : it->second, input.presses[slot]) << slot;
  }
}

// Both roads into the dispatcher at once (the button worker with the raw states, the window
// thread with reports of its own) and the raw-input side on a third thread, through a queue of
// the normal size that overflows now and then: every press still gets exactly one release, in
// order, and once all buttons are up nothing is held.
TEST_F(EngineTest, TwoRoadsAndRawInputAtOnceLeaveNothingHeld) {
  constexpr int kRecords = 40000;
  Engine engine(applied, Seams(), Signals());
  RandomInput input(2);
  std::thread worker = ButtonWorker(engine);
  std::thread raw([&] {
    for (int i = 0; i < kRecords; ++i) input.Feed(engine.intake(), applied);
    input.ReleaseEverything(engine.intake(), applied);
  });
  std::thread window([&] {
    std::mt19937 random(3);
    for (int i = 0; i < kRecords / 4; ++i) {
      engine.dispatcher().DispatchReport({kReportButtons, static_cast<std::uint8_t>(random())});
    }
    engine.dispatcher().DispatchReport({kReportButtons, 0});
  });
  raw.join();
  window.join();
  Finish(engine, worker);
  // Whichever road came last, both ended with every button up.
  engine.dispatcher().DispatchReport({kReportButtons, 0});

  fakes::RecordingSink::Balance balance = sink.Check();
  EXPECT_EQ(balance.fault, "");
  EXPECT_EQ(balance.held, std::vector<std::string>{});
  for (const char* control : kSlotControl) EXPECT_GT(balance.presses[control], 0) << control;
}

// Exit while buttons are held: every key, mouse button and window switching that a press
// started is ended, Alt included.
TEST_F(EngineTest, StopReleasesEverythingHeld) {
  applied.StoreEntry(kButton6, {action::kNextWindow, {}});
  Engine engine(applied, Seams(), Signals());
  engine.StartTiltWorker();
  engine.StartButtonWorker();
  engine.StartWindowSwitchWorker();
  engine.intake().OnMouse({kRiMouseLeftDown | kRiMouseRightDown | kRiMouseMiddleDown, 0, 0});
  const std::uint8_t button6[] = {1, 0x12, 0, 4, 0x20};
  engine.intake().OnVendorReport(button6);
  // Wait until the presses are done and switching has begun (Alt, then Tab).
  while (sink.Records().size() < 7) std::this_thread::yield();
  engine.Stop();

  fakes::RecordingSink::Balance balance = sink.Check();
  EXPECT_EQ(balance.fault, "");
  EXPECT_EQ(balance.held, std::vector<std::string>{});
  EXPECT_EQ(balance.presses["key vk=0 scan=38"], 1);  // one switching, its Alt released
  engine.Stop();                                      // twice is harmless
}

// A wake-up that cannot wait (its event could not be created) ends the button worker at once:
// from then on nothing performs a remapped button, so the hook must let its presses pass.
TEST_F(EngineTest, TheHookSwallowsNoPressOnceNothingPerformsIt) {
  class BrokenSignal final : public Signal {
   public:
    void Raise() override {}
    bool Wait() override { return false; }
    void Close() override {}
  } broken;
  Engine engine(applied, Seams(), {broken, tilt, window_switch});
  const auto decide = [&](std::uint32_t message) {
    return engine.hook_watch().Decide(kHcAction, message, 0, 0, applied);
  };
  EXPECT_TRUE(decide(kWmLButtonDown));  // remapped, and the worker is yet to start
  EXPECT_TRUE(decide(kWmLButtonUp));
  engine.StartButtonWorker();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool passed = false;
  while (!passed && std::chrono::steady_clock::now() < until) {
    passed = !decide(kWmLButtonDown);
    decide(kWmLButtonUp);
    if (!passed) std::this_thread::yield();
  }
  EXPECT_TRUE(passed);
  // The raw-input side does not take the presses let pass for a lost hook.
  for (int i = 0; i < 3; ++i) engine.hook_watch().OnRawRelease(kLeftButton);
  EXPECT_EQ(engine.hook_watch().Losses(), 0u);
}

// A launch that takes long (the shell resolving a file) holds up neither the other buttons nor
// the exit, with the engine's launches queued as the program queues them.
TEST_F(EngineTest, ASlowLaunchHoldsUpNeitherTheOtherButtonsNorTheExit) {
  class SlowLauncher final : public Launcher {
   public:
    void Start(const wchar_t*, const wchar_t* file, const wchar_t*) override {
      std::unique_lock<std::mutex> lock(mutex);
      started.push_back(file);
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    }
    std::wstring SystemDirectory() override { return L"C:\\Windows\\system32"; }
    void Release() {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
      cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::wstring> started;
    bool released = false;
  };
  auto slow = std::make_shared<SlowLauncher>();
  LaunchQueue launches(slow);
  applied.StoreEntry(kButton4, {action::kCalculator, {}});
  Engine engine(applied, {sink, sleeper, launches, desktop, desktop, ui}, Signals());
  engine.StartButtonWorker();
  engine.intake().OnMouse({kRiMouseButton4Down, 0, 0});
  engine.intake().OnMouse({kRiMouseButton4Up, 0, 0});
  {
    std::unique_lock<std::mutex> lock(slow->mutex);
    ASSERT_TRUE(
        slow->cv.wait_for(lock, std::chrono::seconds(10), [&] { return !slow->started.empty(); }));
  }
  // While the launch runs, Button 5th still clicks, and a second launch waits its turn.
  engine.intake().OnMouse({kRiMouseButton5Down, 0, 0});
  engine.intake().OnMouse({kRiMouseButton5Up, 0, 0});
  engine.intake().OnMouse({kRiMouseButton4Down, 0, 0});
  engine.intake().OnMouse({kRiMouseButton4Up, 0, 0});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink.Check().presses["mouse left0"] == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  EXPECT_EQ(sink.Check().presses["mouse left0"], 1);
  // The exit waits for neither; the launch that waited is dropped.
  auto stop = std::async(std::launch::async, [&] {
    engine.Stop();
    launches.Stop();
  });
  EXPECT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  slow->Release();
  stop.wait();
  std::lock_guard<std::mutex> lock(slow->mutex);
  EXPECT_EQ(slow->started, std::vector<std::wstring>{L"C:\\Windows\\system32\\calc.exe"});
}

}  // namespace
}  // namespace qz
