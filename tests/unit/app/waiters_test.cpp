#include "app/waiters.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

// Replays a scripted sequence of wakes, then reports kStopped.
struct ScriptedWait {
  std::vector<InstanceWake> script;
  size_t next = 0;
  InstanceWake operator()() {
    return next < script.size() ? script[next++] : InstanceWake::kStopped;
  }
};

constexpr InstanceWake kExit = InstanceWake::kExitRequest;
constexpr InstanceWake kShow = InstanceWake::kShowRequest;
constexpr InstanceWake kStop = InstanceWake::kStopped;
constexpr InstanceWake kFail = InstanceWake::kFailed;

TEST(InstanceWaiter, ServesEveryShowForTheLifeOfTheProgram) {
  ScriptedWait wait{std::vector<InstanceWake>(25, kShow)};
  std::atomic<int> exit_requested{0};
  int shown = 0;
  int exits = 0;
  RunInstanceWaiter(
      std::ref(wait), exit_requested, [&] { ++exits; }, [&] { ++shown; });
  EXPECT_EQ(shown, 25);  // the eleventh and later requests are served too
  EXPECT_EQ(exits, 0);
}

TEST(InstanceWaiter, ActsOnlyOnRequestsBeforeTheExit) {
  struct Case {
    std::vector<InstanceWake> script;
    int already_exiting;
    int exit_after_shows;  // the show that begins the exit (another thread's), -1: none
    int expected_shows;
    int expected_exits;
  };
  const Case cases[] = {
      {{kExit, kShow, kExit}, 0, -1, 0, 1},  // the first exit request ends the waiter
      {{kShow, kShow, kExit, kShow}, 0, -1, 2, 1},
      {{kExit}, 1, -1, 0, 0},                       // the exit had begun (the tray's Exit)
      {{kShow, kShow, kShow}, 0, 1, 1, 0},          // no show once the exit has begun
      {{kShow, kFail, kShow, kExit}, 0, -1, 1, 0},  // a failed wait ends it without acting
      {{kFail, kExit}, 0, -1, 0, 0},                // a failed wait never ends the program
      {{kStop, kShow, kExit}, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    ScriptedWait wait{c.script};
    std::atomic<int> exit_requested{c.already_exiting};
    int shown = 0;
    int exits = 0;
    RunInstanceWaiter(
        std::ref(wait), exit_requested, [&] { ++exits; },
        [&] {
          if (++shown == c.exit_after_shows) exit_requested = 1;
        });
    EXPECT_EQ(shown, c.expected_shows) << "case " << (&c - cases);
    EXPECT_EQ(exits, c.expected_exits) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace qz
