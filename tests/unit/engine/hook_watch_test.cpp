#include "engine/hook_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/raw_input.h"
#include "engine/win_codes.h"

namespace qz {
namespace {

using namespace win;

class CountingRepairer final : public HookRepairer {
 public:
  void RequestHookRepair() override { requests.fetch_add(1); }
  std::atomic<int> requests{0};
};

// The press and release messages of each watched slot, and its raw-input flags.
struct SlotEvents {
  int slot;
  std::uint32_t down, up, mouse_data;
  std::uint16_t raw_down, raw_up;
};
constexpr SlotEvents kSlots[] = {
    {kLeftButton, kWmLButtonDown, kWmLButtonUp, 0, kRiMouseLeftDown, kRiMouseLeftUp},
    {kRightButton, kWmRButtonDown, kWmRButtonUp, 0, kRiMouseRightDown, kRiMouseRightUp},
    {kWheelButton, kWmMButtonDown, kWmMButtonUp, 0, kRiMouseMiddleDown, kRiMouseMiddleUp},
    {kButton4, kWmXButtonDown, kWmXButtonUp, kXButton1 << 16, kRiMouseButton4Down,
     kRiMouseButton4Up},
    {kButton5, kWmXButtonDown, kWmXButtonUp, kXButton2 << 16, kRiMouseButton5Down,
     kRiMouseButton5Up},
};

// The engine's raw-input side with a watch, and the hook's decision on the same assignments;
// each click goes first through the hook (when it is installed) and then through raw input,
// in the order in which the system hands a press on.
class HookWatchTest : public ::testing::Test {
 protected:
  HookWatchTest() {
    for (const SlotEvents& s : kSlots) applied.StoreEntry(s.slot, {action::kNoFunction, {}});
    watch.Watch(&repairer);
  }

  // A click of `s`: returns whether the hook swallowed its press and its release.
  std::pair<bool, bool> Click(const SlotEvents& s, bool hook_installed = true) {
    bool press = false, release = false;
    if (hook_installed) press = watch.Decide(kHcAction, s.down, s.mouse_data, 0, applied);
    intake.OnMouse({s.raw_down, 0, 0});
    if (hook_installed) release = watch.Decide(kHcAction, s.up, s.mouse_data, 0, applied);
    intake.OnMouse({s.raw_up, 0, 0});
    return {press, release};
  }

  AssignmentSet applied;
  LocalSignal buttons, tilt_signal;
  ReportQueue queue{buttons};
  TiltMailbox tilt{tilt_signal};
  HookWatch watch;
  RawInputIntake intake{applied, queue, tilt, &watch};
  CountingRepairer repairer;
};

TEST_F(HookWatchTest, AnInstalledHookSwallowsEveryClickAndIsNeverRepaired) {
  for (const SlotEvents& s : kSlots) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Click(s), std::make_pair(true, true)) << "slot " << s.slot;
    }
    EXPECT_EQ(watch.SwallowedPresses(s.slot), 3u);
  }
  // A press and its release within one raw record are checked as well.
  watch.Decide(kHcAction, kWmLButtonDown, 0, 0, applied);
  watch.Decide(kHcAction, kWmLButtonUp, 0, 0, applied);
  intake.OnMouse({kRiMouseLeftDown | kRiMouseLeftUp, 0, 0});
  // The raw-input thread three clicks behind the hook.
  for (int i = 0; i < 3; ++i) {
    watch.Decide(kHcAction, kWmRButtonDown, 0, 0, applied);
    watch.Decide(kHcAction, kWmRButtonUp, 0, 0, applied);
  }
  for (int i = 0; i < 3; ++i) {
    intake.OnMouse({kRiMouseRightDown, 0, 0});
    intake.OnMouse({kRiMouseRightUp, 0, 0});
  }
  EXPECT_EQ(watch.Losses(), 0u);
  EXPECT_EQ(repairer.requests, 0);
}

TEST_F(HookWatchTest, AClickTheHookMissedAsksForOneRepairUntilItIsDone) {
  for (const SlotEvents& s : kSlots) {
    SCOPED_TRACE(s.slot);
    Click(s);
    const int before = repairer.requests;
    Click(s, false);  // the system removed the hook
    EXPECT_EQ(repairer.requests, before + 1);
    Click(s, false);  // the request is on its way: not asked again
    EXPECT_EQ(repairer.requests, before + 1);
    watch.Repaired();
    EXPECT_EQ(Click(s), std::make_pair(true, true));
    EXPECT_EQ(repairer.requests, before + 1);
    Click(s, false);  // lost again later: asked again
    EXPECT_EQ(repairer.requests, before + 2);
    watch.Repaired();
    Click(s);
  }
  EXPECT_EQ(watch.Losses(), 2u * 5u + 5u);
}

TEST_F(HookWatchTest, NoRepairAfterTheHookWasRemovedOnPurpose) {
  watch.Unwatch();
  Click(kSlots[0], false);
  EXPECT_EQ(watch.Losses(), 1u);
  EXPECT_EQ(repairer.requests, 0);
}

// Only presses of remapped buttons that the raw-input side took as such are checked; Button 6th
// (vendor reports), injected events and unremapped buttons never are.
TEST_F(HookWatchTest, OnlyRemappedStandardPressesAreChecked) {
  applied.StoreEntry(kRightButton, {action::kNotRemapped, {}});
  Click(kSlots[kRightButton], false);
  intake.OnMouse({kRiMouseLeftDown, 0, kInjectedMarker});
  intake.OnMouse({kRiMouseLeftUp, 0, kInjectedMarker});
  const std::uint8_t down[] = {1, 0x12, 0, 4, 0x20}, up[] = {1, 0x12, 0, 4, 0};
  intake.OnVendorReport(down);
  intake.OnVendorReport(up);
  // A press that came while the button was not remapped, released after it was.
  intake.OnMouse({kRiMouseRightDown, 0, 0});
  applied.StoreEntry(kRightButton, {action::kLeftClick, {}});
  intake.OnMouse({kRiMouseRightUp, 0, 0});
  EXPECT_EQ(watch.Losses(), 0u);
  EXPECT_EQ(repairer.requests, 0);
}

// A release is swallowed exactly when its press was, whatever the assignment says by then, so
// that no application is left with a button down or sees a release it never had the press of.
TEST_F(HookWatchTest, AReleaseFollowsItsPress) {
  const SlotEvents& x2 = kSlots[kButton5];
  applied.StoreEntry(kButton5, {action::kNotRemapped, {}});
  EXPECT_FALSE(watch.Decide(kHcAction, x2.down, x2.mouse_data, 0, applied));
  applied.StoreEntry(kButton5, {action::kNoFunction, {}});  // Apply while held
  EXPECT_FALSE(watch.Decide(kHcAction, x2.up, x2.mouse_data, 0, applied));

  EXPECT_TRUE(watch.Decide(kHcAction, x2.down, x2.mouse_data, 0, applied));
  applied.StoreEntry(kButton5, {action::kNotRemapped, {}});
  EXPECT_TRUE(watch.Decide(kHcAction, x2.up, x2.mouse_data, 0, applied));

  // The hook came back while the button was down: the press reached the applications.
  applied.StoreEntry(kButton5, {action::kNoFunction, {}});
  EXPECT_FALSE(watch.Decide(kHcAction, x2.up, x2.mouse_data, 0, applied));

  // Other messages are never swallowed and count nothing; injected events always pass.
  EXPECT_FALSE(watch.Decide(kHcAction, kWmMouseMove, 0, 0, applied));
  EXPECT_FALSE(watch.Decide(kHcAction, kWmLButtonDblClk, 0, 0, applied));
  EXPECT_FALSE(watch.Decide(kHcAction, kWmLButtonDown, 0, kInjectedMarker, applied));
  EXPECT_FALSE(watch.Decide(kHcAction + 1, kWmLButtonDown, 0, 0, applied));
  EXPECT_EQ(watch.SwallowedPresses(kLeftButton), 0u);
  EXPECT_EQ(watch.SwallowedPresses(kButton5), 1u);
}

// The system lost a release that neither the hook nor raw input saw (Wine drops one that is on
// its way while the pointer's confinement ends): the next press of the button is still
// performed, the old hold is let go before it, and no loss of the hook is reported.
TEST_F(HookWatchTest, APressAfterALostReleaseIsPerformed) {
  for (const SlotEvents& s : kSlots) {
    SCOPED_TRACE(s.slot);
    const auto bit = static_cast<std::uint8_t>(1u << s.slot);
    EXPECT_TRUE(watch.Decide(kHcAction, s.down, s.mouse_data, 0, applied));
    intake.OnMouse({s.raw_down, 0, 0});
    EXPECT_EQ(Click(s), std::make_pair(true, true));
    std::vector<std::uint8_t> handed_off;
    while (const auto r = queue.TryPop()) handed_off.push_back(r->value);
    EXPECT_EQ(handed_off, (std::vector<std::uint8_t>{bit, 0, bit, 0}));
    EXPECT_EQ(watch.SwallowedPresses(s.slot), 2u);
  }
  EXPECT_EQ(watch.Losses(), 0u);
  EXPECT_EQ(repairer.requests, 0);
}

// The hook's thread and the raw-input thread at full speed, each press decided by the hook
// before raw input sees its release: no loss is ever reported.
TEST_F(HookWatchTest, HookAndRawInputThreadsAgreeUnderLoad) {
  constexpr int kClicks = 20000;
  std::atomic<int> decided{0};
  std::thread hook([&] {
    for (int i = 0; i < kClicks; ++i) {
      const SlotEvents& s = kSlots[i % 5];
      watch.Decide(kHcAction, s.down, s.mouse_data, 0, applied);
      watch.Decide(kHcAction, s.up, s.mouse_data, 0, applied);
      decided.store(i + 1, std::memory_order_release);
    }
  });
  std::thread raw([&] {
    for (int i = 0; i < kClicks; ++i) {
      const SlotEvents& s = kSlots[i % 5];
      intake.OnMouse({s.raw_down, 0, 0});
      while (decided.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      intake.OnMouse({s.raw_up, 0, 0});
      queue.TryPop();
      queue.TryPop();
    }
  });
  hook.join();
  raw.join();
  EXPECT_EQ(watch.Losses(), 0u);
  EXPECT_EQ(repairer.requests, 0);
}

}  // namespace
}  // namespace qz
