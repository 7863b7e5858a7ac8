#include "app/instance_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz {
namespace {

// A running copy on a simulated clock whose waiters hear a pulse only while they wait: a served
// show keeps the show waiter busy for `show_busy_ms` (its written pauses) and shows the window
// `show_after_ms` after the pulse; an exit request ends the copy `exit_after_ms` after the pulse.
// Until `waiters_from_ms` (start-up), nobody waits at all.
class SimulatedCopy final : public RunningCopy {
 public:
  std::uint32_t waiters_from_ms = 0;
  std::uint32_t show_busy_ms = 400;
  std::uint32_t show_after_ms = 200;
  std::uint32_t exit_after_ms = 300;
  bool shows = true;  // false: the window never shows (a copy that hangs)

  std::vector<std::string> calls;
  int pulses = 0;

  bool Present() override { return !(gone_at_ && now_ >= *gone_at_); }
  void AllowForeground() override { calls.push_back("allow"); }
  void PulseShow() override {
    calls.push_back("pulse");
    ++pulses;
    if (now_ < waiters_from_ms || now_ < busy_until_) return;  // unheard
    busy_until_ = now_ + show_busy_ms;
    if (shows && !shown_at_) shown_at_ = now_ + show_after_ms;
  }
  void PulseClose() override {
    ++pulses;
    if (now_ < waiters_from_ms || gone_at_) return;
    gone_at_ = now_ + exit_after_ms;
  }
  bool WindowShown() override { return shown_at_ && now_ >= *shown_at_; }
  std::uint32_t NowMs() override { return now_; }
  void PauseMs(std::uint32_t ms) override { now_ += ms; }

  void BusyUntil(std::uint32_t t) { busy_until_ = t; }
  std::uint32_t now() const { return now_; }

 private:
  std::uint32_t now_ = 1000;
  std::uint32_t busy_until_ = 0;
  std::optional<std::uint32_t> shown_at_;
  std::optional<std::uint32_t> gone_at_;
};

TEST(RequestShow, APulseTheBusyWaiterMissesIsRepeatedUntilTheWindowShows) {
  struct Case {
    const char* what;
    std::uint32_t busy_until;
    std::uint32_t waiters_from;
  };
  const Case cases[] = {
      {"waiter idle", 0, 0},
      {"waiter in the pauses of the previous request", 1350, 0},
      {"copy still starting", 0, 2500},
  };
  for (const Case& c : cases) {
    SimulatedCopy copy;
    copy.BusyUntil(c.busy_until);
    copy.waiters_from_ms = c.waiters_from;
    EXPECT_EQ(RequestShow(copy), RequestOutcome::kDone) << c.what;
    ASSERT_FALSE(copy.calls.empty());
    // The foreground is allowed before the first pulse, or the show cannot take it on Windows.
    EXPECT_EQ(copy.calls.front(), "allow") << c.what;
    EXPECT_LT(copy.now(), 1000 + kShowRequestBoundMs) << c.what;
  }
}

TEST(RequestShow, EndsAtItsBoundWhenTheWindowNeverShows) {
  SimulatedCopy copy;
  copy.shows = false;
  EXPECT_EQ(RequestShow(copy), RequestOutcome::kTimedOut);
  EXPECT_GE(copy.now(), 1000 + kShowRequestBoundMs);
  EXPECT_LE(copy.now(), 1000 + kShowRequestBoundMs + kRequestRepeatMs);
}

TEST(RequestClose, RepeatsUntilTheCopyIsGoneOrTheBoundPasses) {
  SimulatedCopy starting;  // the copy's exit waiter is not yet waiting
  starting.waiters_from_ms = 4000;
  EXPECT_EQ(RequestClose(starting), RequestOutcome::kDone);
  EXPECT_FALSE(starting.Present());

  SimulatedCopy hung;
  hung.waiters_from_ms = 0xFFFFFFFF;
  EXPECT_EQ(RequestClose(hung), RequestOutcome::kTimedOut);
  EXPECT_LE(hung.now(), 1000 + kCloseRequestBoundMs + kRequestRepeatMs);
}

TEST(RequestCloseAndShow, NothingToAskWhenNoCopyRuns) {
  SimulatedCopy copy;
  copy.PulseClose();
  copy.PauseMs(1000);  // the copy has ended
  copy.pulses = 0;
  EXPECT_EQ(RequestClose(copy), RequestOutcome::kNoRunningCopy);
  EXPECT_EQ(RequestShow(copy), RequestOutcome::kNoRunningCopy);
  EXPECT_EQ(copy.pulses, 0);
}

}  // namespace
}  // namespace qz
