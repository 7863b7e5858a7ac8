/*
 * Tests Transport against a simulated mouse on a fake bus, with a clock that records every sleep
 * instead of waiting. An exchange polls the device with feature reads, spaced 4 ms apart, until it
 * is ready. It then writes the request as a feature report, sleeps the guard and caller delays,
 * and polls again for the reply. The tests check the counts of feature reads and writes, the exact
 * list of sleeps, and lock acquisitions and handle opens. They also check that exchanges from
 * several threads never interleave on the device.
 */
#include "device/transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "unit/device/link_fixture.h"

namespace qz::device::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class TransportTest : public LinkTest {
 protected:
  // Each test gets a freshly added mouse; its path is what exchange_by_path opens.
  fakes::SimMouse& mouse = bus.add_mouse();
  Transport& transport = lib.transport();

  // An exchange of command `command` by path; the reply lands in `reply`.
  int exchange(int delay_ms, int command = 5) {
    // Clearing the request leaves byte 1, the command, as the only nonzero byte of the 9-byte
    // report.
    request = {};
    request[1] = static_cast<std::uint8_t>(command);
    return transport.exchange_by_path(mouse.path(), request.data(), reply.data(), 9, delay_ms);
  }
  // Sums the recorded sleeps so a whole exchange can be checked against its longest allowed wait.
  int total_sleep() const {
    const std::vector<int> s = clock.sleeps();
    return std::accumulate(s.begin(), s.end(), 0);
  }

  Request request{};
  Request reply{};
};

// With 21 busy polls, every readiness poll finds the device busy. The 20 gaps of 4 ms between them
// give 80 ms, and no request is written.
TEST_F(TransportTest, ReadinessPollGivesUpAfter21PollsAndSendsNothing) {
  mouse.set_busy_polls(21);
  EXPECT_EQ(exchange(8), kFailed);
  EXPECT_EQ(mouse.feature_gets(), 21);
  EXPECT_EQ(mouse.feature_sets(), 0);
  EXPECT_EQ(clock.sleeps(), std::vector<int>(20, 4));
}

// The 21st poll finds the device ready, so the same 20 sleeps occur and the request still goes
// out; delay 0 adds no guard sleep.
TEST_F(TransportTest, DeviceReadyAtTheLastPollStillGetsTheRequest) {
  mouse.set_busy_polls(20);
  EXPECT_EQ(exchange(0), kOk);
  EXPECT_EQ(mouse.feature_sets(), 1);
  EXPECT_EQ(clock.sleeps(), std::vector<int>(20, 4));
}

// Reply polling makes 201 reads after the one readiness read, with 200 sleeps of 4 ms (800 ms)
// between them.
TEST_F(TransportTest, ReplyPollGivesUpAfter201Polls) {
  mouse.set_reply_never_ready(true);
  EXPECT_EQ(exchange(0), kFailed);
  EXPECT_EQ(mouse.feature_sets(), 1);  // the request went out
  EXPECT_EQ(mouse.feature_gets(), 1 + 201);
  EXPECT_EQ(clock.sleeps(), std::vector<int>(200, 4));
}

TEST_F(TransportTest, GuardSleepsOnlyAboveFourMilliseconds) {
  struct Case {
    int delay;
    std::vector<int> sleeps;
  };
  // A delay up to 4 ms is slept once as it is, and 0 sleeps not at all. Above 4 ms it is wrapped
  // in 1 ms guard sleeps, so 5 gives {1, 5, 1}.
  const Case cases[] = {{0, {}},        {1, {1}},       {4, {4}},
                        {5, {1, 5, 1}}, {8, {1, 8, 1}}, {120, {1, 120, 1}}};
  for (const Case& c : cases) {
    clock.clear_sleeps();
    EXPECT_EQ(exchange(c.delay), kOk) << c.delay;
    EXPECT_EQ(clock.sleeps(), c.sleeps) << c.delay;
  }
}

TEST_F(TransportTest, BusyDevicePollsEveryFourMillisecondsUntilItsReplyIsReady) {
  // Reply polls at 0, 4 and 8 ms find the device busy and the one at 12 ms finds it ready, giving
  // three 4 ms sleeps.
  mouse.set_processing_ms(10);  // busy at 0, 4 and 8 ms after the request; ready at 12
  EXPECT_EQ(exchange(0), kOk);
  EXPECT_EQ(clock.sleeps(), std::vector<int>(3, 4));
  // The next exchange finds the device idle at once.
  clock.clear_sleeps();
  mouse.set_processing_ms(0);
  EXPECT_EQ(exchange(0), kOk);
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(TransportTest, ReplyShowingBusyAndReadyIsCompleteAndLosesBothBits) {
  mouse.set_reply_busy_too(true);
  EXPECT_EQ(exchange(0, 5), kOk);
  // 0xC5 with its top two bits cleared leaves 0x05, the command echoed back.
  EXPECT_EQ(reply[1], 0x05);  // the device sent 0xC5
}

TEST_F(TransportTest, VanishedPathReturnsMinusOneWithoutTakingTheLock) {
  mouse.vanish_after(0);
  const std::uint64_t before = shared.lock.acquisitions();
  // An open that fails returns before any lock, sleep or write, both for a vanished mouse and for
  // a path that was never on the bus.
  EXPECT_EQ(exchange(8), kOpenFailed);
  EXPECT_EQ(transport.exchange_by_path(L"\\\\?\\hid#nothing", request.data(), reply.data(), 9, 0),
            kOpenFailed);
  EXPECT_EQ(shared.lock.acquisitions(), before);
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(mouse.feature_sets(), 0);
}

TEST_F(TransportTest, OneBufferForRequestAndReplyHoldsTheReply) {
  // Memory bytes 0xA0 to 0xA6 at 0x1234 onward are what the read must return into bytes 2 to 8.
  for (int i = 0; i < 7; ++i) mouse.set_memory(0x1234 + i, static_cast<std::uint8_t>(0xA0 + i));
  Request buffer{};
  buffer[1] = 2;  // read memory at 0x1234
  // The address is little-endian: low byte 0x34 in byte 3, high byte 0x12 in byte 4.
  buffer[3] = 0x34;
  buffer[4] = 0x12;
  buffer[8] = 18;
  ASSERT_EQ(transport.exchange_by_path(mouse.path(), buffer.data(), buffer.data(), 9, 0), kOk);
  // The device must see the request as it was before the shared buffer was overwritten by the
  // reply.
  EXPECT_THAT(mouse.requests(), ElementsAre(Bytes({0, 2, 0, 0x34, 0x12, 0, 0, 0, 18})));
  EXPECT_THAT(std::vector<int>(buffer.begin(), buffer.begin() + 9),
              ElementsAre(0, 2, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6));
}

TEST_F(TransportTest, ExchangeByPathClosesItsHandleWhateverTheOutcome) {
  EXPECT_EQ(exchange(0), kOk);
  mouse.set_never_ready(true);
  EXPECT_EQ(exchange(0), kFailed);
  mouse.set_never_ready(false);
  mouse.set_reply_never_ready(true);
  EXPECT_EQ(exchange(0), kFailed);
  // One open per call, and none left open after a success, a readiness failure or a reply failure.
  EXPECT_EQ(bus.opens(), 3);
  EXPECT_EQ(bus.open_handles(), 0);
}

// Each fault ends within the longest wait an exchange can make (80 ms for readiness, two
// guard sleeps, the delay, 800 ms for the reply), with 0, and the device works afterwards.
TEST_F(TransportTest, FaultsEndWithinTheirBoundAndLaterExchangesWork) {
  struct Case {
    const char* name;
    void (*inject)(fakes::SimMouse&);
    void (*heal)(fakes::SimMouse&);
  };
  const Case cases[] = {
      {"never ready", [](fakes::SimMouse& m) { m.set_never_ready(true); },
       [](fakes::SimMouse& m) { m.set_never_ready(false); }},
      {"reply never ready", [](fakes::SimMouse& m) { m.set_reply_never_ready(true); },
       [](fakes::SimMouse& m) { m.set_reply_never_ready(false); }},
      {"lost request", [](fakes::SimMouse& m) { m.lose_requests(1); }, [](fakes::SimMouse&) {}},
      {"garbage", [](fakes::SimMouse& m) { m.set_garbage(true, 7); },
       [](fakes::SimMouse& m) { m.set_garbage(false); }},
      {"wrong length", [](fakes::SimMouse& m) { m.set_feature_length(8); },
       [](fakes::SimMouse& m) { m.set_feature_length(9); }},
  };
  constexpr int kDelay = 8;
  // 80 ms of readiness polling, two 1 ms guard sleeps, the 8 ms delay and 800 ms of reply polling
  // give a bound of 890 ms.
  constexpr int kBound = 80 + 2 + kDelay + 800;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject(mouse);
    clock.clear_sleeps();
    const int result = exchange(kDelay, 1);
    EXPECT_LE(total_sleep(), kBound);
    if (std::string(c.name) == "garbage") {
      EXPECT_TRUE(result == kOk || result == kFailed);  // noise may carry the ready bit
    } else {
      EXPECT_EQ(result, kFailed);
    }
    c.heal(mouse);
    // After each fault is healed, a plain exchange with command 3 must succeed, so no fault leaves
    // the transport stuck.
    EXPECT_EQ(exchange(0, 3), kOk);
  }
  EXPECT_EQ(bus.open_handles(), 0);
}

TEST_F(TransportTest, DeviceVanishingMidExchangeFailsWithinTheBound) {
  fakes::SimMouse& other = bus.add_mouse();
  // The mouse answers two operations, the readiness read and the request write, and then fails
  // every later one.
  mouse.vanish_after(2);  // answers the readiness poll and takes the request, then is gone
  EXPECT_EQ(exchange(8), kFailed);
  EXPECT_EQ(clock.sleeps().size(), 2u + 200u);  // guard, delay, 200 reply polls
  // The vanished path then fails to open, while a second mouse on the same bus still exchanges
  // normally.
  EXPECT_EQ(exchange(0), kOpenFailed);
  request = {};
  request[1] = 3;
  EXPECT_EQ(transport.exchange_by_path(other.path(), request.data(), reply.data(), 9, 0), kOk);
}

// The fixed-count exchange works on a handle the caller opened, not on a path.
TEST_F(TransportTest, FixedCountExchangeUsesElevenPollsAndFixedSleeps) {
  auto handle = bus.open(mouse.path(), HidOpenMode::kNoAccess);
  request = {};
  request[1] = 1;
  request[2] = 2;
  request[8] = 18;
  mouse.set_reply_busy_too(true);
  EXPECT_EQ(transport.exchange_fixed_count(handle.get(), request.data(), 9), kOk);
  // On success it sleeps a fixed 1 ms and then 100 ms, and makes no 4 ms reply polls even when the
  // reply shows the busy bit too.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 100}));

  clock.clear_sleeps();
  mouse.set_busy_polls(11);
  EXPECT_EQ(transport.exchange_fixed_count(handle.get(), request.data(), 9), kFailed);
  // 11 busy readiness polls use up all the attempts, with 10 sleeps of 4 ms between them.
  EXPECT_EQ(clock.sleeps(), std::vector<int>(10, 4));

  clock.clear_sleeps();
  mouse.set_reply_never_ready(true);
  EXPECT_EQ(transport.exchange_fixed_count(handle.get(), request.data(), 9), kFailed);
  std::vector<int> expected = {1, 100};
  expected.insert(expected.end(), 10, 4);
  // A reply that is never ready costs the fixed 1 and 100 ms sleeps, then 11 reply polls with 10
  // sleeps of 4 ms.
  EXPECT_EQ(clock.sleeps(), expected);

  clock.clear_sleeps();
  // A null handle fails before any sleep.
  EXPECT_EQ(transport.exchange_fixed_count(nullptr, request.data(), 9), kFailed);
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(TransportTest, SimulatedMouseSeesInterleavedExchanges) {
  // The check the concurrency test relies on: a poll from a second handle while the first
  // handle's reply is unread counts as an interleaving.
  auto a = bus.open(mouse.path(), HidOpenMode::kNoAccess);
  auto b = bus.open(mouse.path(), HidOpenMode::kNoAccess);
  Request r{};
  r[1] = 3;
  ASSERT_TRUE(a->set_feature(r.data(), 9));
  // Handle b reads while handle a's request still has an unread reply, which the mouse counts as
  // one interleaving.
  ASSERT_TRUE(b->get_feature(r.data(), 9));
  EXPECT_EQ(mouse.interleavings(), 1);
}

TEST_F(TransportTest, ExchangesFromManyThreadsNeverInterleave) {
  // A 6 ms processing time keeps each reply pending across several polls, so other threads get a
  // chance to cut in.
  mouse.set_processing_ms(6);
  clock.set_recording(false);
  // Recording is off and each sleep just yields, so the four threads really alternate without
  // waiting.
  clock.set_on_sleep([](int) { std::this_thread::yield(); });
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Request r{};
        r[1] = 3;
        Request answer{};
        // Delays of 0, 1 and 2 ms rotate across iterations.
        if (transport.exchange_by_path(mouse.path(), r.data(), answer.data(), 9, i % 3) == kOk) {
          ++succeeded;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 200 exchanges give 800 successes and 800 requests at the mouse, with no
  // interleaving.
  EXPECT_EQ(succeeded.load(), 800);
  EXPECT_EQ(mouse.interleavings(), 0);
  EXPECT_EQ(mouse.requests().size(), 800u);
}

}  // namespace
}  // namespace qz::device::testing
