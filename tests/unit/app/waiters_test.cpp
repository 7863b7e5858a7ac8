#include "app/waiters.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

// Replays a scripted sequence of wait results, then reports kStopped.
struct ScriptedWait {
  std::vector<WaitResult> script;
  size_t next = 0;
  WaitResult operator()() { return next < script.size() ? script[next++] : WaitResult::kStopped; }
};

TEST(OpenWaiter, ServesEveryRequestForTheLifeOfTheProgram) {
  ScriptedWait wait{std::vector<WaitResult>(25, WaitResult::kSignalled)};
  std::atomic<int> exit_requested{0};
  int shown = 0;
  RunOpenWaiter(std::ref(wait), exit_requested, [&] { ++shown; });
  EXPECT_EQ(shown, 25);  // the eleventh and later requests are served too
}

TEST(OpenWaiter, FailedWaitOrExitEndsWithoutShowing) {
  struct Case {
    std::vector<WaitResult> script;
    int exit_after_shows;  // -1: never
    int expected_shows;
  };
  const Case cases[] = {
      {{WaitResult::kFailed, WaitResult::kSignalled}, -1, 0},
      {{WaitResult::kSignalled, WaitResult::kFailed, WaitResult::kSignalled}, -1, 1},
      {{WaitResult::kSignalled, WaitResult::kSignalled, WaitResult::kSignalled}, 1, 1},
      {{WaitResult::kStopped, WaitResult::kSignalled}, -1, 0},
  };
  for (const Case& c : cases) {
    ScriptedWait wait{c.script};
    std::atomic<int> exit_requested{0};
    int shown = 0;
    RunOpenWaiter(std::ref(wait), exit_requested, [&] {
      if (++shown == c.exit_after_shows) exit_requested = 1;
    });
    EXPECT_EQ(shown, c.expected_shows);
  }
}

TEST(ExitWaiter, ActsOnlyOnASuccessfulWaitBeforeExit) {
  struct Case {
    WaitResult result;
    int already_exiting;
    int expected_requests;
  };
  const Case cases[] = {
      {WaitResult::kSignalled, 0, 1},
      {WaitResult::kFailed, 0, 0},  // an event that could not be created never ends the program
      {WaitResult::kStopped, 0, 0},
      {WaitResult::kSignalled, 1, 0},
  };
  for (const Case& c : cases) {
    ScriptedWait wait{{c.result}};
    std::atomic<int> exit_requested{c.already_exiting};
    int requests = 0;
    RunExitWaiter(std::ref(wait), exit_requested, [&] { ++requests; });
    EXPECT_EQ(requests, c.expected_requests);
  }
}

}  // namespace
}  // namespace qz
