/*
 * Checks how refresh_devices builds the device table from the simulated HID bus. Only interfaces
 * with a feature length of 9 are polled, and at most kSlots of them are registered, in enumeration
 * order. Each one gets an identity exchange stamped with the clock, then a name exchange, then a
 * device number from a counter that `shared` keeps. The tests also cover clear_devices,
 * scan_and_reset, broadcast_feature, and readers on other threads while a refresh runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "unit/device/link_fixture.h"

namespace qz::device::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DiscoveryTest : public LinkTest {};

// Interfaces of length 65 and 8 get no get or set at all, and their handles are closed again, so
// open_handles returns to 0.
TEST_F(DiscoveryTest, InterfacesWithOtherFeatureLengthsAreNeitherPolledNorRegistered) {
  fakes::SimMouse& keyboard = bus.add_interface(65);
  fakes::SimMouse& short_one = bus.add_interface(8);
  EXPECT_EQ(lib.refresh_devices(), 0);
  EXPECT_EQ(lib.device_count(), 0);
  for (fakes::SimMouse* other : {&keyboard, &short_one}) {
    EXPECT_EQ(other->feature_gets() + other->feature_sets(), 0);
  }
  for (int s = 0; s < kSlots; ++s) EXPECT_EQ(lib.device_number(s), kNoDeviceNumber) << s;
  EXPECT_EQ(bus.open_handles(), 0);
}

// Both mice vanish before the second refresh, so it finds nothing and must blank every field of
// the two slots the first refresh filled.
TEST_F(DiscoveryTest, RefreshResetsEverySlotOfAnEarlierTable) {
  bus.add_mouse();
  bus.add_mouse();
  lib.refresh_devices();
  ASSERT_EQ(lib.device_count(), 2);
  bus.mouse(0).vanish_after(0);
  bus.mouse(1).vanish_after(0);
  lib.refresh_devices();
  EXPECT_EQ(lib.device_count(), 0);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(lib.present(s), 0);
    EXPECT_EQ(lib.device_number(s), kNoDeviceNumber);
    EXPECT_EQ(lib.info_byte(s), 0);
    EXPECT_EQ(lib.info_word(s), 0);
    EXPECT_EQ(lib.feature_length(s), 0);
    EXPECT_EQ(lib.device_name(s), L"");
    EXPECT_EQ(lib.device_path(s), L"");
  }
}

// The length-65 interface between the two mice takes no slot, so the second mouse lands in slot 1.
// Each refresh hands out fresh numbers: 3 and 4 the first time, then 5 and 6.
TEST_F(DiscoveryTest, TwoMiceFillSlotsInEnumerationOrderWithRisingDeviceNumbers) {
  fakes::SimMouse& first = bus.add_mouse();
  bus.add_interface(65);
  fakes::SimMouse& second = bus.add_mouse();
  first.set_info(0x21, 0x0132, 0x07);
  first.set_name("QZM601");
  // "AB" is padded out to the name field, and the device name stops at the first zero.
  second.set_info(0x05, 40, 0x99);
  second.set_name("AB");
  second.set_product(L"Second");

  lib.refresh_devices();
  ASSERT_EQ(lib.device_count(), 2);
  EXPECT_EQ(lib.device_path(0), first.path());
  EXPECT_EQ(lib.device_path(1), second.path());
  EXPECT_EQ(lib.info_byte(0), 0x21);
  EXPECT_EQ(lib.info_word(0), 0x0132);
  EXPECT_EQ(lib.info_tail(0), 0x07);
  EXPECT_EQ(lib.info_word(1), 40);
  EXPECT_EQ(lib.info_tail(1), 0x99);
  EXPECT_EQ(lib.device_name(0), L"QZM601");
  EXPECT_EQ(lib.device_name(1), L"AB");  // ends at the first zero byte
  EXPECT_EQ(lib.product(1), L"Second");
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(lib.present(s), 1);
    EXPECT_EQ(lib.feature_length(s), 9);
  }
  EXPECT_EQ(lib.device_number(0), 3);
  EXPECT_EQ(lib.device_number(1), 4);
  // The mouse itself records the number it was sent, so the number reaches the device and not only
  // the table.
  EXPECT_EQ(first.device_number(), 3);
  EXPECT_EQ(second.device_number(), 4);

  lib.refresh_devices();
  EXPECT_EQ(lib.device_number(0), 5);
  EXPECT_EQ(lib.device_number(1), 6);
  EXPECT_EQ(bus.open_handles(), 0);
}

// Numbers 3 through 253 are 251 values, so registration 251 ends on 253 and the next one wraps to
// 3.
TEST_F(DiscoveryTest, DeviceNumbersRunFrom3To253ThenStartAgain) {
  bus.add_mouse();
  for (int registration = 1; registration <= 251; ++registration) lib.refresh_devices();
  EXPECT_EQ(lib.device_number(0), 253);
  lib.refresh_devices();
  EXPECT_EQ(lib.device_number(0), 3);
}

// `other` shares the same `shared` counter, so its refresh continues from 4 rather than starting
// again at 3.
TEST_F(DiscoveryTest, DeviceNumbersAreSharedByAllLinksOfTheProcess) {
  bus.add_mouse();
  gmlib other{bus, clock, poster, applied, shared};
  lib.refresh_devices();
  other.refresh_devices();
  EXPECT_EQ(lib.device_number(0), 3);
  EXPECT_EQ(other.device_number(0), 4);
}

TEST_F(DiscoveryTest, IdentityExchangeCarriesTheTimeStampMostSignificantByteFirst) {
  fakes::SimMouse& mouse = bus.add_mouse();
  // 0x15F5E1000 truncated to 32 bits is 0x5F5E1000, and it goes out as 5F 5E 10 00 in bytes 3 to 6
  // of each request.
  clock.set_unix_seconds(0x1'5F5E1000);  // only the low 32 bits travel
  lib.refresh_devices();
  // The third request keeps the low stamp bytes, but its byte 3 holds 3, the device number
  // assigned in this refresh.
  EXPECT_THAT(mouse.requests(), ElementsAre(Bytes({0, 0, 0, 0x5F, 0x5E, 0x10, 0x00, 0, 0}),
                                            Bytes({0, 0, 1, 0x5F, 0x5E, 0x10, 0x00, 0, 0}),
                                            Bytes({0, 0, 2, 3, 0x5E, 0x10, 0x00, 0, 0})));
  // Each of the three requests adds the same 1, 8, 1 ms pattern of sleeps.
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{1, 8, 1, 1, 8, 1, 1, 8, 1}));
  // Indexed string 120 is asked for before the identity exchange; the texts go unused.
  EXPECT_THAT(mouse.strings_asked(),
              ElementsAre(std::pair{HidString::kSerialNumber, 0},
                          std::pair{HidString::kIndexed, 120}, std::pair{HidString::kProduct, 0}));
}

// A mouse whose identity reply carries other bytes is dropped, and the next mouse takes slot 0 and
// number 3. No number is used up by the stranger.
TEST_F(DiscoveryTest, WrongIdentityReplyIsNotRegistered) {
  fakes::SimMouse& stranger = bus.add_mouse();
  stranger.set_identity_bytes(0x0C, 0x13);
  fakes::SimMouse& mouse = bus.add_mouse();
  lib.refresh_devices();
  ASSERT_EQ(lib.device_count(), 1);
  EXPECT_EQ(lib.device_path(0), mouse.path());
  EXPECT_EQ(stranger.requests().size(), 1u);  // identity only: no name, no number
  EXPECT_EQ(stranger.device_number(), 0);
  EXPECT_EQ(lib.device_number(0), 3);
}

// A candidate that never becomes ready receives no set request and takes no slot.
TEST_F(DiscoveryTest, SilentCandidateIsSkippedAndTheNextOneRegistered) {
  fakes::SimMouse& silent = bus.add_mouse();
  silent.set_never_ready(true);
  bus.add_mouse();
  lib.refresh_devices();
  EXPECT_EQ(lib.device_count(), 1);
  EXPECT_EQ(silent.feature_sets(), 0);
}

// Only the name is lost. The device is still registered, and its number is both stored and sent.
TEST_F(DiscoveryTest, FailedNameExchangeKeepsTheDeviceWithAnEmptyName) {
  fakes::SimMouse& mouse = bus.add_mouse();
  mouse.lose_requests(1, 1);  // the identity request arrives, the name request is lost
  lib.refresh_devices();
  ASSERT_EQ(lib.device_count(), 1);
  EXPECT_EQ(lib.device_name(0), L"");
  EXPECT_EQ(lib.device_number(0), 3);
  EXPECT_EQ(mouse.device_number(), 3);
}

// 22 mice exceed the kSlots limit of 20. Slot 19 holds the 20th mouse, numbered 3 + 19 = 22, and
// mice 20 and 21 are never touched.
TEST_F(DiscoveryTest, AtMostTwentyDevicesAreRegisteredAndTheOthersAreSentNothing) {
  for (int i = 0; i < 22; ++i) bus.add_mouse();
  lib.refresh_devices();
  EXPECT_EQ(lib.device_count(), kSlots);
  EXPECT_EQ(lib.device_path(19), bus.mouse(19).path());
  for (int i = 20; i < 22; ++i) {
    EXPECT_EQ(bus.mouse(i).feature_gets() + bus.mouse(i).feature_sets(), 0) << i;
  }
  EXPECT_EQ(lib.device_number(19), 22);
}

// When enumeration fails, refresh and scan_and_reset both return 0 without reaching any device.
TEST_F(DiscoveryTest, MissingDeviceListLeavesTheTableEmpty) {
  bus.add_mouse();
  bus.set_enumerate_fails(true);
  EXPECT_EQ(lib.refresh_devices(), 0);
  EXPECT_EQ(lib.device_count(), 0);
  EXPECT_EQ(lib.scan_and_reset(), 0);
  EXPECT_EQ(bus.mouse(0).feature_gets(), 0);
}

// Clearing blanks presence, name and path but leaves the device number readable.
TEST_F(DiscoveryTest, ClearDevicesEmptiesTheTableButKeepsDeviceNumbers) {
  bus.add_mouse();
  lib.refresh_devices();
  EXPECT_EQ(lib.clear_devices(), 0);
  EXPECT_EQ(lib.device_count(), 0);
  EXPECT_EQ(lib.present(0), 0);
  EXPECT_EQ(lib.device_name(0), L"");
  EXPECT_EQ(lib.device_path(0), L"");
  EXPECT_EQ(lib.device_number(0), 3);
}

// scan_and_reset sends an all-zero query to every candidate. Only a candidate whose identity bytes
// don't match gets the two further byte-1 = 7 requests, and nothing is registered.
TEST_F(DiscoveryTest, ResetScanTurnsReportingOffOnlyWhereTheIdentityFails) {
  fakes::SimMouse& mouse = bus.add_mouse();
  fakes::SimMouse& stranger = bus.add_mouse();
  stranger.set_identity_bytes(0x0C, 0x13);
  EXPECT_EQ(lib.scan_and_reset(), 0);
  EXPECT_THAT(mouse.requests(), ElementsAre(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_THAT(stranger.requests(),
              ElementsAre(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes({0, 7, 1, 0, 0, 0, 0, 0, 0}),
                          Bytes({0, 7, 2, 0, 0, 0, 0, 0, 0})));
  EXPECT_EQ(clock.sleeps(), (std::vector<int>{2, 2, 10}));  // delay 2 twice, then the gap
  EXPECT_EQ(lib.device_count(), 0);
}

// The report goes out unchanged to both mice, even to the one with identity 0, 0, and it is never
// read back. The length-65 interface is skipped.
TEST_F(DiscoveryTest, BroadcastWritesTheReportOnceToEveryCandidateWithoutPolling) {
  bus.add_mouse();
  bus.add_mouse().set_identity_bytes(0, 0);
  fakes::SimMouse& other = bus.add_interface(65);
  const std::array<std::uint8_t, 9> report = {0, 7, 2, 0x3F, 0, 0, 0, 0, 0};
  EXPECT_EQ(lib.broadcast_feature(report), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(bus.mouse(i).requests(), ElementsAre(Bytes({0, 7, 2, 0x3F, 0, 0, 0, 0, 0})));
    EXPECT_EQ(bus.mouse(i).feature_gets(), 0);
  }
  EXPECT_EQ(other.feature_sets(), 0);
}

// A reader thread polls slot 1 and the count while 50 refreshes run, and it must only ever see an
// empty name or the whole name, with the count between 0 and 3.
TEST_F(DiscoveryTest, TableReadersOnOtherThreadsSeeWholeValuesDuringRefresh) {
  for (int i = 0; i < 3; ++i) bus.add_mouse().set_name("ABCDEF");
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const std::wstring name = lib.device_name(1);
      EXPECT_TRUE(name.empty() || name == L"ABCDEF");
      const int count = lib.device_count();
      EXPECT_TRUE(count >= 0 && count <= 3);
    }
  });
  for (int i = 0; i < 50; ++i) lib.refresh_devices();
  done = true;
  reader.join();
}

}  // namespace
}  // namespace qz::device::testing
