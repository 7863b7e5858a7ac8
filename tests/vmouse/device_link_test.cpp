// The device link's Win32 backend (SetupAPI, hid.dll, feature reports, overlapped reads,
// cancellation) against the virtual mouse: every byte goes through Wine's HID stack to the
// driver and over the wire to the simulated mouse, which records what it was sent.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/gmlib.h"
#include "device/power_level.h"
#include "device/win32/hid_win32.h"
#include "win32/reader_window.h"
#include "vmouse/host.h"

namespace qz::device::win32 {
namespace {

using fakes::Report;
using Clock = std::chrono::steady_clock;

// The prefix comes with the virtual mouse installed (scripts/wine-test.sh); its INF is named
// for plugging it in again.
class VirtualMouseInstalled : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* inf = std::getenv("QZ_VMOUSE_INF");
    ASSERT_NE(inf, nullptr) << "QZ_VMOUSE_INF names vmouse.inf";
    vmouse::set_inf(std::wstring(inf, inf + std::strlen(inf)));
    ASSERT_TRUE(vmouse::wait_present(true, std::chrono::seconds(10)));
  }
};
[[maybe_unused]] ::testing::Environment* const kInstalled =
    ::testing::AddGlobalTestEnvironment(new VirtualMouseInstalled);

Report Bytes(std::initializer_list<int> values) {
  Report out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

class DeviceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vm.firmware.serving());
    ASSERT_NE(window.hwnd(), nullptr);
    lib.set_notify_window(ToWindowHandle(window.hwnd()));
  }

  // Refreshes the table and expects the virtual mouse in slot 0.
  void register_mouse() {
    ASSERT_EQ(lib.refresh_devices(), 0);
    ASSERT_EQ(lib.device_count(), 1);
    vm.mouse.clear_requests();
  }

  // One read of `slot` by the reader, with `report` emitted until the read has taken it: a
  // report goes only to handles open when it comes, and the read opens its own.
  bool read_one(int slot, const vmouse::InputReport& report) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
      lib.read_input_report(slot);
      done = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < deadline) {
      vmouse::emit(report);
      for (int i = 0; i < 10 && !done; ++i) ::Sleep(5);
    }
    const bool taken = done;
    if (!taken) lib.stop_readers();
    reader.join();
    return taken;
  }

  vmouse::VirtualMouse vm;
  Win32HidAccess hid;
  Win32Clock clock;
  Win32WindowPoster poster;
  AssignmentSet applied;
  LinkShared shared;
  gmlib lib{hid, clock, poster, applied, shared};
  ReaderWindow window;
};

TEST_F(DeviceLinkTest, RefreshFindsTheMouseAndRegistersItWithDeviceNumber3) {
  ASSERT_EQ(lib.refresh_devices(), 0);
  ASSERT_EQ(lib.device_count(), 1);
  EXPECT_EQ(lib.device_number(0), 3);
  EXPECT_EQ(vm.mouse.device_number(), 3);
  EXPECT_EQ(lib.present(0), 1);
  EXPECT_EQ(lib.feature_length(0), 9);
  EXPECT_EQ(lib.device_name(0), L"QZM601");
  EXPECT_EQ(lib.product(0), L"QZ Tilt Mouse");
  EXPECT_EQ(lib.device_path(0), vmouse::path());
  EXPECT_EQ(lib.info_byte(0), 0x21);
  EXPECT_EQ(lib.info_word(0), 0x0132);
  const std::vector<Report> sent = vm.mouse.requests();
  ASSERT_EQ(sent.size(), 3u);  // identity, name, device number
  EXPECT_EQ(sent[0][2], 0);
  EXPECT_EQ(sent[1][2], 1);
  EXPECT_EQ(sent[2][2], 2);
  EXPECT_EQ(sent[2][3], 3);
}

TEST_F(DeviceLinkTest, CommandsPutTheirBytesOnTheWireAndGetTheirResults) {
  register_mouse();
  vm.mouse.set_device_info(0x0A0B, 0x0C0D);
  EXPECT_EQ(lib.read_device_info(0), 0);
  EXPECT_EQ(lib.info_byte(0), 0x0A0B);
  EXPECT_EQ(lib.info_word(0), 0x0C0D);
  EXPECT_EQ(lib.set_report_mode(0, 1, 2), kOk);
  EXPECT_EQ(vm.mouse.report_mode(), 1);
  EXPECT_EQ(lib.set_button_mask(0, 0x25), kOk);
  EXPECT_EQ(vm.mouse.button_mask(), 0x25);
  EXPECT_EQ(vm.mouse.requests(), (std::vector<Report>{Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0}),
                                                      Bytes({0, 7, 1, 1, 0, 0, 0, 0, 0}),
                                                      Bytes({0, 7, 2, 0x25, 0, 0, 0, 0, 0})}));

  // Block writes of 7 and 40 bytes: chunks and commit as written, memory as sent.
  for (const int count : {7, 40}) {
    SCOPED_TRACE(count);
    vm.mouse.clear_requests();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) data[static_cast<std::size_t>(i)] = 0x40 + i;
    EXPECT_EQ(lib.write_memory_block(0, 0x0200, data.data(), count), kOk);
    const std::vector<Report> sent = vm.mouse.requests();
    ASSERT_EQ(sent.size(), count == 7 ? 3u : 7u);
    EXPECT_EQ(sent[0], Bytes({0, 2, 3, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45}));
    EXPECT_EQ(sent.back()[2], 4);  // the commit
    EXPECT_EQ(sent.back()[6], count);
    EXPECT_EQ(sent.back()[8], 18);
    for (int i = 0; i < std::min(count, 32); ++i) {
      EXPECT_EQ(vm.mouse.memory(0x0200 + i), 0x40 + i);
    }
  }
  EXPECT_EQ(vm.mouse.memory(0x0200 + 32), 0);  // a block commits 32 bytes at most

  vm.mouse.clear_requests();
  Request reply{};
  EXPECT_EQ(lib.read_memory(0, 0x0203, reply), kOk);
  EXPECT_EQ(vm.mouse.requests(), std::vector<Report>{Bytes({0, 2, 0, 0x03, 0x02, 0, 0, 0, 18})});
  EXPECT_EQ(reply[1], 2);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(reply[2 + i], 0x43 + i);
}

TEST_F(DeviceLinkTest, PowerLevelStepsWrapAndCarryTheirCheckByte) {
  register_mouse();
  struct Case {
    int level, step, sent;
  };
  for (const Case c : {Case{127, kPowerUp, 0}, Case{0, kPowerDown, 127}, Case{10, kPowerUp, 11}}) {
    SCOPED_TRACE(c.level);
    vm.mouse.set_power_level(static_cast<std::uint8_t>(c.level));
    vm.mouse.clear_requests();
    EXPECT_EQ(step_power_level(lib, c.step), power_text(c.sent));
    const std::vector<Report> sent = vm.mouse.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], Bytes({0, 3, 1, c.sent, c.sent ^ 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(vm.mouse.power_level(), c.sent);
  }
  EXPECT_EQ(vm.mouse.rejected_power_writes(), 0);
}

TEST_F(DeviceLinkTest, ReaderAnnouncesEventReportsOtherReportsAndPathsThatCannotOpen) {
  register_mouse();
  const std::wstring path = lib.device_path(0);
  ASSERT_EQ(lib.arm_reader(0, path, kInputReportSize), 1);
  struct Case {
    vmouse::InputReport report;
    std::uint32_t message;
  };
  vmouse::InputReport other = vmouse::buttons_report(0x20);
  other[1] = 0x11;
  for (const Case& c :
       {Case{vmouse::buttons_report(0x20), kMsgInputReport}, Case{other, kMsgReadEnded}}) {
    EXPECT_TRUE(read_one(0, c.report));
    const std::optional<MSG> msg = window.wait_one();
    ASSERT_TRUE(msg.has_value());
    EXPECT_EQ(msg->message, c.message);
    EXPECT_EQ(msg->wParam, 0u);
    EXPECT_EQ(msg->lParam, kInputReportSize);
  }
  InputEvent event;
  ASSERT_TRUE(lib.take_input_event(0, &event));
  EXPECT_EQ(event, (InputEvent{kEventButtons, 0x20}));
  EXPECT_FALSE(lib.take_input_event(0, &event));

  ASSERT_EQ(lib.arm_reader(1, path + L"-gone", kInputReportSize), 1);
  EXPECT_EQ(lib.read_input_report(1), 0);
  const std::optional<MSG> failed = window.wait_one();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->message, kMsgOpenFailed);
  EXPECT_EQ(failed->wParam, 1u);
}

TEST_F(DeviceLinkTest, StopReadersEndsAPendingReadWithinItsBound) {
  register_mouse();
  ASSERT_EQ(lib.arm_reader(0, lib.device_path(0), kInputReportSize), 1);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    lib.read_input_report(0);
    done = true;
  });
  ::Sleep(200);  // nothing is emitted: the read must not end on its own
  EXPECT_FALSE(done);
  // A stop reaches a read once its handle is registered; until then it is asked again.
  const auto stopped = Clock::now();
  while (!done && Clock::now() - stopped < std::chrono::seconds(5)) {
    lib.stop_readers();
    ::Sleep(5);
  }
  reader.join();
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(2));
}

// Each fault ends within the exchange's written bound (21 readiness polls or 201 reply polls
// of 4 ms, with the HID stack's own time on top) and the next exchange works again.
TEST_F(DeviceLinkTest, BusyAndSilentMiceFailWithinTheBoundAndRecover) {
  register_mouse();
  struct Case {
    const char* name;
    void (fakes::SimMouse::*fault)(bool);
    std::chrono::seconds bound;
  };
  for (const Case& c :
       {Case{"busy", &fakes::SimMouse::set_never_ready, std::chrono::seconds(5)},
        Case{"never answers", &fakes::SimMouse::set_reply_never_ready, std::chrono::seconds(15)}}) {
    SCOPED_TRACE(c.name);
    (vm.mouse.*c.fault)(true);
    const auto started = Clock::now();
    EXPECT_EQ(lib.set_button_mask(0, 0x01), kFailed);
    EXPECT_LT(Clock::now() - started, c.bound);
    (vm.mouse.*c.fault)(false);
    vm.mouse.set_busy_polls(0);
    EXPECT_EQ(lib.set_button_mask(0, 0x02), kOk);
    EXPECT_EQ(vm.mouse.button_mask(), 0x02);
  }
}

TEST_F(DeviceLinkTest, UnpluggedMidExchangeFailsWithinTheBoundAndWorksAfterReplug) {
  register_mouse();
  vm.mouse.set_reply_never_ready(true);  // the exchange polls for its reply when the mouse goes
  std::atomic<int> result{-2};
  const auto started = Clock::now();
  std::thread exchange([&] { result = lib.set_button_mask(0, 0x01); });
  ::Sleep(100);
  ASSERT_TRUE(vmouse::remove());
  exchange.join();
  EXPECT_EQ(result, kFailed);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  ASSERT_TRUE(vmouse::wait_present(false, std::chrono::seconds(10)));
  EXPECT_EQ(lib.set_button_mask(0, 0x01), kOpenFailed);  // its path is gone

  vm.mouse.set_reply_never_ready(false);
  ASSERT_TRUE(vmouse::plug());
  ASSERT_EQ(lib.refresh_devices(), 0);
  ASSERT_EQ(lib.device_count(), 1);
  EXPECT_EQ(lib.set_button_mask(0, 0x04), kOk);
  EXPECT_EQ(vm.mouse.button_mask(), 0x04);
}

}  // namespace
}  // namespace qz::device::win32
