/*
 * Drives gmlib's device commands against simulated mice on the fixture's bus and checks the exact
 * report each command sends, the sleeps it takes on the fake clock, and the memory and settings
 * the mouse holds afterwards. Most tests clear the mouse's requests and the clock's sleeps before
 * acting, so the expectations cover only that call. Block writes are traced chunk by chunk:
 * sub-command byte, data offset, the closing commit report and its delay, with failure,
 * absent-slot and short-write paths alongside.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "unit/device/link_fixture.h"

namespace qz::device::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CommandsTest : public LinkTest {
 protected:
  // Every test starts with exactly one registered mouse, at slot 0.
  void SetUp() override { register_mice(1); }
  fakes::SimMouse& mouse() { return bus.mouse(0); }
  // Data(n) is 0x10, 0x11, ..., so each byte shows its own index: Data(3) is 10 11 12.
  static std::vector<std::uint8_t> Data(int count) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
    return data;
  }
};

TEST_F(CommandsTest, SingleExchangeCommandsSendTheirBytesWithTheirDelay) {
  struct Case {
    const char* name;
    std::function<int(gmlib&)> run;
    Report request;
    std::vector<int> sleeps;
  };
  // Shared buffer for the commands that return data; its contents are not checked in this test.
  Request buffer{};
  const Case cases[] = {
      {"command_0_3",
       [&](gmlib& l) { return l.command_0_3(0, buffer); },
       Bytes({0, 0, 3, 0, 0, 0, 0, 0, 0}),
       {1}},
      {"command_1_2",
       [](gmlib& l) { return l.command_1_2(0); },
       Bytes({0, 1, 2, 0, 0, 0, 0, 0, 18}),
       {1, 120, 1}},
      {"read_memory",
       [&](gmlib& l) { return l.read_memory(0, 0x1234, buffer); },
       Bytes({0, 2, 0, 0x34, 0x12, 0, 0, 0, 18}),
       {}},
      {"write_memory_1",
       [](gmlib& l) { return l.write_memory_1(0, 0x0102, 0xAB); },
       Bytes({0, 2, 1, 0x02, 0x01, 0, 0xAB, 0, 18}),
       {1}},
      {"write_memory_2",
       [](gmlib& l) { return l.write_memory_2(0, 0x0102, 0xAB, 0xCD); },
       Bytes({0, 2, 2, 0x02, 0x01, 0, 0xAB, 0xCD, 18}),
       {1}},
      {"read_power_level",
       [&](gmlib& l) { return l.read_power_level(0, buffer); },
       Bytes({0, 3, 0, 0, 0, 0, 0, 0, 0}),
       {}},
      {"write_power_level",
       [](gmlib& l) { return l.write_power_level(0, 5); },
       Bytes({0, 3, 1, 5, 250, 0, 0, 0, 0}),
       {}},
      {"commit_settings",
       [](gmlib& l) { return l.commit_settings(0); },
       Bytes({0, 3, 2, 12, 18, 0, 0, 0, 0}),
       {1, 100, 1}},
      {"report mode on",
       [](gmlib& l) { return l.set_report_mode(0, 1, 8); },
       Bytes({0, 7, 1, 1, 0, 0, 0, 0, 0}),
       {1, 8, 1}},
      {"report mode off",
       [](gmlib& l) { return l.set_report_mode(0, 0, 0); },
       Bytes({0, 7, 1, 0, 0, 0, 0, 0, 0}),
       {}},
      {"button mask",
       [](gmlib& l) { return l.set_button_mask(0, 0x2A); },
       Bytes({0, 7, 2, 0x2A, 0, 0, 0, 0, 0}),
       {}},
  };
  // Requests and sleeps are cleared each round, but the mouse's state carries over into the checks
  // after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mouse().clear_requests();
    clock.clear_sleeps();
    EXPECT_EQ(c.run(lib), kOk);
    // Each of these commands sends exactly one report.
    EXPECT_THAT(mouse().requests(), ElementsAre(c.request));
    EXPECT_EQ(clock.sleeps(), c.sleeps);
  }
  // What the cases left behind: the mask case set 0x2A, the report-mode-off case left mode 0, and
  // write_memory_2 put 0xAB and 0xCD at 0x0102 and 0x0103.
  EXPECT_EQ(mouse().button_mask(), 0x2A);
  EXPECT_EQ(mouse().report_mode(), 0);
  EXPECT_EQ(mouse().memory(0x0102), 0xAB);
  EXPECT_EQ(mouse().memory(0x0103), 0xCD);
}

TEST_F(CommandsTest, RepliesLandInTheCallersBuffer) {
  mouse().set_power_level(77);
  mouse().set_memory(0x0200, 0x5A);
  Request reply{};
  ASSERT_EQ(lib.read_power_level(0, reply), kOk);
  // Both reads return their value in byte 2 of the reply.
  EXPECT_EQ(reply[2], 77);
  ASSERT_EQ(lib.read_memory(0, 0x0200, reply), kOk);
  EXPECT_EQ(reply[2], 0x5A);
  Request one{};
  ASSERT_EQ(lib.command_0_3(0, one), kOk);
  EXPECT_EQ(one[1], 0);  // the reply, status bits cleared, in the request's buffer
  EXPECT_EQ(one[2], 0x01);
}

TEST_F(CommandsTest, SlotsWithoutADeviceCannotBeOpened) {
  Request buffer{};
  // With one mouse registered slot 1 is empty; 19, 20 and -1 lie further out, one of them
  // negative.
  for (int slot : {1, 19, 20, -1}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(lib.set_report_mode(slot, 1, 8), kOpenFailed);
    EXPECT_EQ(lib.read_memory(slot, 0, buffer), kOpenFailed);
    EXPECT_EQ(lib.commit_settings(slot), kOpenFailed);
    // The block write reports kFailed rather than kOpenFailed for the same absent slot.
    EXPECT_EQ(lib.write_memory_block(slot, 0, Data(7).data(), 7), kFailed);
  }
  // For an absent slot nothing reaches the mouse and no sleep is taken.
  EXPECT_THAT(mouse().requests(), IsEmpty());
  EXPECT_THAT(clock.sleeps(), IsEmpty());
}

TEST_F(CommandsTest, BlockWriteOfSevenBytesSendsTwoChunksAndCommits) {
  const std::vector<std::uint8_t> data = Data(7);  // exactly n bytes: nothing beyond is read
  EXPECT_EQ(lib.write_memory_block(0, 0x0340, data.data(), 7), kOk);
  const std::vector<Report> sent = mouse().requests();
  ASSERT_EQ(sent.size(), 3u);
  // A chunk carries up to six data bytes in bytes 3 to 8; the first uses sub-command 3 and the
  // next 5.
  EXPECT_EQ(sent[0], Bytes({0, 2, 3, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15}));
  EXPECT_EQ(sent[1], Bytes({0, 2, 5, 0x16, 0, 0, 0, 0, 0}));  // zeros past the caller's data
  // The commit goes through the same buffer: byte 7 is what the last reply left there.
  Report commit = Bytes({0, 2, 4, 0x40, 0x03, 0, 7, 0, 18});
  // The seven data bytes sum to 0x85, the value expected in byte 7.
  commit[7] = static_cast<std::uint8_t>(0x10 + 0x11 + 0x12 + 0x13 + 0x14 + 0x15 + 0x16);
  EXPECT_EQ(sent[2], commit);
  // One 1 ms sleep per chunk, then the commit's delay of 6 wrapped in a 1 ms sleep on each side.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 1, 1, 6, 1}));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(mouse().memory(0x0340 + i), 0x10 + i);
  // Nothing past the seventh byte is written.
  EXPECT_EQ(mouse().memory(0x0347), 0);
}

TEST_F(CommandsTest, BlockWriteOfFortyBytesSendsAllSixChunksAndCommitsThirtyTwo) {
  const std::vector<std::uint8_t> data = Data(40);
  EXPECT_EQ(lib.write_memory_block(0, 0x0010, data.data(), 40), kOk);
  const std::vector<Report> sent = mouse().requests();
  ASSERT_EQ(sent.size(), 7u);
  // Full chunks use sub-commands 3, 5, 6, 7 and 8, each starting six bytes further: chunk i begins
  // with data[6*i], 0x10 + 6*i.
  const int subs[] = {3, 5, 6, 7, 8};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sent[i][2], subs[i]);
    EXPECT_EQ(sent[i][3], 0x10 + 6 * i);
  }
  // The last chunk carries data[30] and data[31]; bytes 5 to 8 are the previous reply's.
  EXPECT_EQ(sent[5][2], 9);
  EXPECT_EQ(sent[5][3], 0x10 + 30);
  EXPECT_EQ(sent[5][4], 0x10 + 31);
  EXPECT_EQ(sent[5][8], 18);
  EXPECT_EQ(sent[6][2], 4);
  // The commit carries the caller's count 40, while only the first 32 bytes reach memory.
  EXPECT_EQ(sent[6][6], 40);
  EXPECT_EQ(sent[6][8], 18);
  // Six chunk sleeps of 1 ms, then the commit's 1, 10, 1.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 10, 1}));
  EXPECT_EQ(mouse().memory(0x0010 + 31), 0x10 + 31);
  EXPECT_EQ(mouse().memory(0x0010 + 32), 0);
}

TEST_F(CommandsTest, BlockWriteChunkCountAndCommitDelayFollowTheByteCount) {
  struct Case {
    int count;
    std::size_t chunks;
    int commit_delay;
  };
  // In these cases chunks grow by one per six bytes and stop at six (13 bytes need three, 255
  // still six), and the commit delay is 6 up to 24 bytes, 9 for 25 and 30, and 10 from 31.
  const Case cases[] = {{3, 1, 6},  {6, 1, 6},  {12, 2, 6},  {13, 3, 6},  {24, 4, 6},
                        {25, 5, 9}, {30, 5, 9}, {31, 6, 10}, {255, 6, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    mouse().clear_requests();
    clock.clear_sleeps();
    const std::vector<std::uint8_t> data = Data(c.count);
    EXPECT_EQ(lib.write_memory_block(0, 0, data.data(), c.count), kOk);
    const std::vector<Report> sent = mouse().requests();
    ASSERT_EQ(sent.size(), c.chunks + 1);
    // The commit's byte 6 holds the count cut to eight bits; every count here fits.
    EXPECT_EQ(sent.back()[6], static_cast<std::uint8_t>(c.count));
    const std::vector<int> sleeps = clock.sleeps();
    // The commit delay sits second from the end, between its two 1 ms guard sleeps.
    EXPECT_EQ(sleeps[sleeps.size() - 2], c.commit_delay);
  }
}

TEST_F(CommandsTest, ShortBlockWritesUseTheSingleAndDoubleWrites) {
  const std::vector<std::uint8_t> data = Data(2);
  // A zero-byte write returns 0 and sends nothing.
  EXPECT_EQ(lib.write_memory_block(0, 0x20, data.data(), 0), 0);
  EXPECT_THAT(mouse().requests(), IsEmpty());
  EXPECT_EQ(lib.write_memory_block(0, 0x20, data.data(), 1), kOk);
  EXPECT_EQ(lib.write_memory_block(0, 0x20, data.data(), 2), kOk);
  // One byte goes out as a single write (sub-command 1) and two as a double write (sub-command 2),
  // each one report with no commit.
  EXPECT_THAT(mouse().requests(), ElementsAre(Bytes({0, 2, 1, 0x20, 0, 0, 0x10, 0, 18}),
                                              Bytes({0, 2, 2, 0x20, 0, 0, 0x10, 0x11, 18})));
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 1, 1}));  // n = 2 sleeps 1 ms more
}

TEST_F(CommandsTest, BlockWriteStopsAtTheFirstFailedChunkWithoutCommitting) {
  mouse().lose_requests(1, 1);  // the second chunk is lost
  const std::vector<std::uint8_t> data = Data(20);
  EXPECT_EQ(lib.write_memory_block(0, 0, data.data(), 20), kFailed);
  // Only the first chunk reached the mouse, and no commit followed.
  ASSERT_EQ(mouse().requests().size(), 1u);
  EXPECT_EQ(mouse().memory_commits(), 0);
  // The link goes on working.
  EXPECT_EQ(lib.write_memory_block(0, 0, data.data(), 20), kOk);
  EXPECT_EQ(mouse().memory_commits(), 1);
}

TEST_F(CommandsTest, ThirtyTwoByteWriteLoadsSixChunksAndCommitsWithSubCommand10) {
  std::array<std::uint8_t, 32> data{};
  for (int i = 0; i < 32; ++i)
    data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 + i);
  EXPECT_EQ(lib.write_memory_32(0, 0x0400, data), kOk);
  const std::vector<Report> sent = mouse().requests();
  ASSERT_EQ(sent.size(), 7u);
  std::vector<int> subs;
  for (const Report& r : sent) subs.push_back(r[2]);
  // All six chunks go out (sub-commands 3 and 5 to 9), then the commit uses sub-command 10 instead
  // of 4.
  EXPECT_THAT(subs, ElementsAre(3, 5, 6, 7, 8, 9, 10));
  // The commit carries the address 0x0400 low byte first.
  EXPECT_EQ(sent[6][3], 0x00);
  EXPECT_EQ(sent[6][4], 0x04);
  EXPECT_EQ(sent[6][8], 18);
  // Chunks at 1 ms, the last chunk at 0, the commit at 6 with its guard sleeps.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 1, 1, 1, 1, 1, 6, 1}));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(mouse().memory(0x0400 + i), 0x80 + i);
}

TEST_F(CommandsTest, DeviceInfoIsStoredOnlyFromACompletedReply) {
  mouse().set_device_info(0x0102, 0x0304);
  // read_device_info returns 0 both here and when the reply never comes; only the stored info
  // tells the two apart.
  EXPECT_EQ(lib.read_device_info(0), 0);
  EXPECT_EQ(lib.info_byte(0), 0x0102);
  EXPECT_EQ(lib.info_word(0), 0x0304);
  EXPECT_THAT(mouse().requests(), ElementsAre(Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0})));

  mouse().set_device_info(0x0506, 0x0708);
  // With no reply ready, the stored info keeps 0x0102 and 0x0304 rather than taking the new
  // values.
  mouse().set_reply_never_ready(true);
  EXPECT_EQ(lib.read_device_info(0), 0);
  EXPECT_EQ(lib.info_byte(0), 0x0102);
  EXPECT_EQ(lib.info_word(0), 0x0304);

  mouse().clear_requests();
  // Slot 1 has no device, yet the call still returns 0.
  EXPECT_EQ(lib.read_device_info(1), 0);  // not present: nothing sent
  EXPECT_THAT(mouse().requests(), IsEmpty());
}

TEST_F(CommandsTest, DisableReportingTurnsReportModeOffOnlyBelowInfoWord40) {
  // Info words 39 and 40 sit on either side of the threshold; refresh_devices makes lib see the
  // added mouse.
  bus.mouse(0).set_info(1, 39, 0);
  bus.add_mouse().set_info(1, 40, 0);
  lib.refresh_devices();
  ASSERT_EQ(lib.device_count(), 2);
  bus.mouse(0).clear_requests();
  bus.mouse(1).clear_requests();
  EXPECT_EQ(lib.disable_reporting(0), 0);
  EXPECT_EQ(lib.disable_reporting(1), 0);
  // Only the mouse below 40 receives the report-mode-off request.
  EXPECT_THAT(bus.mouse(0).requests(), ElementsAre(Bytes({0, 7, 1, 0, 0, 0, 0, 0, 0})));
  EXPECT_THAT(bus.mouse(1).requests(), IsEmpty());  // no kept handle to ask
}

TEST_F(CommandsTest, KeptHandleCommandFailsAtOnceWithoutAKeptHandle) {
  // With no kept handle it fails before sending a request or sleeping.
  EXPECT_EQ(lib.command_1_2_kept(0), kFailed);
  EXPECT_THAT(mouse().requests(), IsEmpty());
  EXPECT_THAT(clock.sleeps(), IsEmpty());
}

TEST(ButtonMask, SetsABitForEachRemappedButtonOfTheSixSlots) {
  AssignmentSet applied;
  AssignmentArray all{};
  all[kRightButton].code = action::kNoFunction;
  all[kButton4].code = action::kLeftClick;
  all[kButton6].code = action::kKeyCombo;
  all[6].code = action::kKeyCombo;  // entries past the six slots are not reported
  applied.Store(all);
  // 0x2A has three bits set, one for each of the three remapped slots; slots left at their default
  // code add none.
  EXPECT_EQ(button_mask(applied), 0x2A);
  applied.Clear();
  // An empty set gives no bits.
  EXPECT_EQ(button_mask(applied), 0);
}

}  // namespace
}  // namespace qz::device::testing
