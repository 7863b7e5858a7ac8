/*
 * Checks step_power_level, which reads the mouse's level, adds or subtracts one step, and writes
 * the result together with its bitwise complement. It then sends a commit request and returns
 * power_text of the level it sent, or nullopt when there is no registered device or the read
 * fails.
 */
#include "device/power_level.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "unit/device/link_fixture.h"

namespace qz::device::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PowerLevelTest : public LinkTest {};

TEST_F(PowerLevelTest, StepsWrapWithinSevenBitsAndAreCommitted) {
  struct Case {
    int device_level;
    int step;
    int sent;
  };
  const Case cases[] = {
      {127, kPowerUp, 0}, {0, kPowerDown, 127}, {200, kPowerUp, 73}, {10, kPowerDown, 9}};
  register_mice(1);
  fakes::SimMouse& mouse = bus.mouse(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device_level);
    mouse.set_power_level(static_cast<std::uint8_t>(c.device_level));
    mouse.clear_requests();
    clock.clear_sleeps();
    EXPECT_EQ(step_power_level(lib, c.step), power_text(c.sent));
    // The three requests are the read (byte 2 = 0), the write carrying the level and level XOR 255
    // (byte 2 = 1), and the commit (byte 2 = 2).
    EXPECT_THAT(mouse.requests(), ElementsAre(Bytes({0, 3, 0, 0, 0, 0, 0, 0, 0}),
                                              Bytes({0, 3, 1, c.sent, c.sent ^ 255, 0, 0, 0, 0}),
                                              Bytes({0, 3, 2, 12, 18, 0, 0, 0, 0})));
    EXPECT_EQ(mouse.power_level(), c.sent);  // the check byte was accepted and committed
    // A step down costs one extra 8 ms sleep at the end.
    std::vector<int> sleeps = {8, 8, 1, 100, 1};
    if (c.step < 0) sleeps.push_back(8);
    EXPECT_EQ(clock.sleeps(), sleeps);
  }
}

TEST_F(PowerLevelTest, TextIsPowerColonLevel) {
  EXPECT_EQ(power_text(0), L"power:0");
  EXPECT_EQ(power_text(127), L"power:127");
}

// The mouse sits on the bus but the table is empty because refresh_devices was never called, so
// nothing is opened, sent or slept.
TEST_F(PowerLevelTest, WithoutADeviceNothingIsSentOrShown) {
  bus.add_mouse();  // present but never registered: the table is empty
  EXPECT_EQ(step_power_level(lib, kPowerUp), std::nullopt);
  EXPECT_EQ(step_power_level(lib, kPowerDown), std::nullopt);
  EXPECT_EQ(bus.mouse(0).feature_gets() + bus.mouse(0).feature_sets(), 0);
  EXPECT_THAT(clock.sleeps(), IsEmpty());
}

TEST_F(PowerLevelTest, UnreadableLevelChangesNeitherDeviceNorText) {
  register_mice(1);
  fakes::SimMouse& mouse = bus.mouse(0);
  mouse.set_power_level(50);
  // When the reply never becomes ready, the step stops after the read. Once replies work again,
  // the step from 50 succeeds.
  mouse.set_reply_never_ready(true);
  EXPECT_EQ(step_power_level(lib, kPowerUp), std::nullopt);
  EXPECT_EQ(mouse.requests().size(), 1u);  // only the read
  mouse.set_reply_never_ready(false);
  EXPECT_EQ(step_power_level(lib, kPowerUp), power_text(51));
  EXPECT_EQ(mouse.power_level(), 51);
}

}  // namespace
}  // namespace qz::device::testing
