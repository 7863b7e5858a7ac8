/*
 * Tests WindowSwitcher, which holds Alt (plus Shift when going backward) and taps Tab while a
 * switch is held. RunOwedSessions plays the owed sessions on the calling thread, using
 * FakeSleeper's virtual clock. sleeper.At runs Start and Stop calls at chosen virtual times, in
 * the middle of a session. TimedSink logs each key with its time and passes it on to a
 * RecordingSink, which checks the balance.
 */
#include "engine/window_switcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/win_codes.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"

namespace qz {
namespace {

class WindowSwitcherTest : public ::testing::Test {
 protected:
  // The records as short words with the virtual time of each: "alt+@0", "tab+@0", "tab-@10".
  struct TimedSink final : InputSink {
    // The clock is the test's FakeSleeper, so each logged time is virtual time.
    explicit TimedSink(fakes::FakeSleeper& c) : clock(c) {}
    void Send(const InputRecord& r) override {
      const char* name = r.keyboard.scan == kScanLeftAlt     ? "alt"
                         : r.keyboard.scan == kScanLeftShift ? "shift"
                         : r.keyboard.scan == kScanTab       ? "tab"
                                                             : "?";
      const bool up = (r.keyboard.flags & win::kKeyEventKeyUp) != 0;
      // Every record must be a scan-code key event; the key-up flag is the only one allowed to
      // differ.
      EXPECT_EQ(r.keyboard.flags & ~win::kKeyEventKeyUp, win::kKeyEventScanCode);
      log.push_back(std::string(name) + (up ? "-" : "+") + "@" + std::to_string(clock.Now()));
      sink.Send(r);
    }
    fakes::FakeSleeper& clock;
    fakes::RecordingSink sink;
    std::vector<std::string> log;
  };
  using Log = std::vector<std::string>;

  fakes::FakeSleeper sleeper;
  TimedSink out{sleeper};
  LocalSignal wake;
  WindowSwitcher switcher{out, sleeper, wake};
};

// Even a click released before the worker ran still gets a full Tab: Tab is held for 10 and Alt is
// released 10 later.
TEST_F(WindowSwitcherTest, AShortClickSendsExactlyOneTab) {
  EXPECT_TRUE(switcher.StopFlag());  // set at start
  switcher.Start(kSwitchForward);
  EXPECT_FALSE(switcher.StopFlag());
  switcher.Stop();  // released before the worker even woke
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "tab+@0", "tab-@10", "alt-@20"}));
  EXPECT_TRUE(switcher.StopFlag());  // the worker never clears it
  switcher.RunOwedSessions();        // a stale wake-up starts nothing
  EXPECT_EQ(out.log.size(), 4u);
}

// Tab presses start every 480 of virtual time (0, 480, 960), and the Stop at 1000 releases Alt at
// once.
TEST_F(WindowSwitcherTest, HoldingRepeatsAboutEvery480Milliseconds) {
  switcher.Start(kSwitchForward);
  sleeper.At(1000, [&] { switcher.Stop(); });
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "tab+@0", "tab-@10", "tab+@480", "tab-@490", "tab+@960",
                          "tab-@970", "alt-@1000"}));
}

// Shift and Alt are released at the Stop time of 30, with Shift going first.
TEST_F(WindowSwitcherTest, BackwardHoldsShiftAndReleasesItBeforeAlt) {
  switcher.Start(kSwitchBackward);
  sleeper.At(30, [&] { switcher.Stop(); });
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "shift+@0", "tab+@0", "tab-@10", "shift-@30", "alt-@30"}));
}

// A backward press during a forward session adds one Tab at 100 and no Shift. The first Stop ends
// the session, and the second finds nothing to end.
TEST_F(WindowSwitcherTest, APressDuringASessionGetsItsTabAtOnce) {
  switcher.Start(kSwitchForward);
  // "Prev window" pressed while "Next window" is held: it continues the forward session.
  sleeper.At(100, [&] { switcher.Start(kSwitchBackward); });
  sleeper.At(200, [&] { switcher.Stop(); });  // its release ends it
  sleeper.At(300, [&] { switcher.Stop(); });
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "tab+@0", "tab-@10", "tab+@100", "tab-@110", "alt-@200"}));
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log.size(), 6u);
}

// A Stop, Start and Stop at the same moment still owe one Tab at 100, after which Alt is released
// at 120.
TEST_F(WindowSwitcherTest, AWholeClickBetweenTwoPollsStillSwitches) {
  switcher.Start(kSwitchForward);
  sleeper.At(100, [&] {
    switcher.Stop();  // the first click's release
    switcher.Start(kSwitchForward);
    switcher.Stop();
  });
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "tab+@0", "tab-@10", "tab+@100", "tab-@110", "alt-@120"}));
}

// The second session starts at 20, right after the first one releases Alt, and holds Shift because
// it goes backward.
TEST_F(WindowSwitcherTest, TwoClicksAfterEachOtherAreTwoSessions) {
  switcher.Start(kSwitchForward);
  switcher.Stop();
  switcher.RunOwedSessions();
  switcher.Start(kSwitchBackward);
  switcher.Stop();
  switcher.RunOwedSessions();
  EXPECT_EQ(out.log, (Log{"alt+@0", "tab+@0", "tab-@10", "alt-@20", "alt+@20", "shift+@20",
                          "tab+@20", "tab-@30", "shift-@40", "alt-@40"}));
}

// On a real thread, waiting for five records means Tab has repeated. Close must then release Shift
// before Alt and leave no key down.
TEST_F(WindowSwitcherTest, TheWorkerThreadEndsAHeldSwitchingOnClose) {
  switcher.Start(kSwitchBackward);
  std::thread worker([&] { switcher.RunWorker(); });
  while (out.sink.Records().size() < 5) std::this_thread::yield();  // switching, Tab after Tab
  switcher.Close();
  worker.join();
  const fakes::RecordingSink::Balance balance = out.sink.Check();
  EXPECT_EQ(balance.fault, "");
  EXPECT_TRUE(balance.held.empty());
  ASSERT_GE(out.log.size(), 2u);
  EXPECT_EQ(out.log[out.log.size() - 2].substr(0, 6), "shift-");
  EXPECT_EQ(out.log.back().substr(0, 4), "alt-");
}

}  // namespace
}  // namespace qz
