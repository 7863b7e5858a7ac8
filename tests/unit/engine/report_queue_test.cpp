#include "engine/report_queue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qz {
namespace {

TEST(ReportQueue, KeepsOrderAndWakesOnce) {
  LocalSignal wake;
  ReportQueue queue(wake, 8);
  queue.Push({kReportButtons, 1});
  queue.Push({kReportTilt, 0xFF});
  queue.Push({kReportButtons, 0});
  EXPECT_TRUE(wake.Wait());
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportButtons, 1}));
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportTilt, 0xFF}));
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportButtons, 0}));
  EXPECT_EQ(queue.TryPop(), std::nullopt);
  EXPECT_EQ(queue.Overflows(), 0u);
}

TEST(ReportQueue, WhenFullTheNewestButtonStateReplacesTheNewestEntry) {
  LocalSignal wake;
  ReportQueue queue(wake, 3);
  for (std::uint8_t v : {1, 0, 1, 0, 3}) queue.Push({kReportButtons, v});
  queue.Push({kReportTilt, 1});  // dropped: it would push a button state out
  EXPECT_EQ(queue.Overflows(), 3u);
  std::vector<std::uint8_t> got;
  while (auto r = queue.TryPop()) got.push_back(r->value);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 0, 3}));

  queue.Push({kReportButtons, 1});
  queue.Push({kReportTilt, 1});
  queue.Push({kReportTilt, 2});
  queue.Push({kReportTilt, 3});     // replaces the newest tilt step
  queue.Push({kReportButtons, 0});  // replaces it in turn
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportButtons, 1}));
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportTilt, 1}));
  EXPECT_EQ(queue.TryPop(), (DeviceReport{kReportButtons, 0}));
}

// However hard it overflows, the states that come out give, for every button, alternating
// presses and releases that end in the button's true state: nothing is left held.
TEST(ReportQueue, OverflowNeverLeavesAButtonDown) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    LocalSignal wake;
    ReportQueue queue(wake, 1 + round % 5);
    std::uint8_t truth = 0, seen = 0;
    int pops_due = 0;
    for (int i = 0; i < 300; ++i) {
      truth ^= static_cast<std::uint8_t>(1u << (random() % 6));
      queue.Push({kReportButtons, truth});
      // A slow consumer: pops now and then.
      if (++pops_due % 7 == 0) {
        if (auto r = queue.TryPop()) seen = r->value;
      }
    }
    while (auto r = queue.TryPop()) seen = r->value;
    EXPECT_EQ(seen, truth) << "round " << round;
  }
}

}  // namespace
}  // namespace qz
