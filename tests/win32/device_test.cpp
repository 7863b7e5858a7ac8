// The device link on the platform's HID, device-setup and window services. Wine presents no
// vendor mouse, so every device operation must end with its "no device" result, at once.
// The reader's overlapped read is exercised on a named pipe, which reads like a HID
// interface: it blocks until data arrives and can be cancelled.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/gmlib.h"
#include "device/power_level.h"
#include "device/win32/hid_win32.h"
#include "win32/reader_window.h"
#include "winfx/handles.h"

namespace qz::device::win32 {
namespace {

// lib holds references to the five members declared above it, so they are built before it. The
// window is declared after lib and is tied to it only in SetUp.
class DeviceWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // With no window, every later take() and wait_one() would come back empty, so the test stops
    // here instead of passing on nothing.
    ASSERT_NE(window.hwnd(), nullptr);
    // The reader's messages are posted to this window, where take() and wait_one() collect them.
    lib.set_notify_window(ToWindowHandle(window.hwnd()));
  }

  Win32HidAccess hid;
  Win32Clock clock;
  Win32WindowPoster poster;
  AssignmentSet applied;
  LinkShared shared;
  gmlib lib{hid, clock, poster, applied, shared};
  ReaderWindow window;
};

TEST_F(DeviceWin32Test, RefreshFindsNoVendorMouse) {
  std::vector<std::wstring> paths;
  hid.enumerate(&paths);  // whatever HID interfaces Wine lists, none answers the identity
  EXPECT_EQ(lib.refresh_devices(), 0);
  EXPECT_EQ(lib.device_count(), 0);
  // After a refresh that found nothing, every slot holds kNoDeviceNumber.
  for (int s = 0; s < kSlots; ++s) EXPECT_EQ(lib.device_number(s), kNoDeviceNumber);
  EXPECT_EQ(lib.scan_and_reset(), 0);
  const std::array<std::uint8_t, 9> report = {0, 7, 1, 0, 0, 0, 0, 0, 0};
  // A broadcast with no device open reaches nothing and counts 0.
  EXPECT_EQ(lib.broadcast_feature(report), 0);
  EXPECT_EQ(lib.rearm_devices(), 0);
  EXPECT_EQ(lib.device_count(), 0);
}

TEST_F(DeviceWin32Test, EveryCommandEndsWithItsNoDeviceResult) {
  lib.refresh_devices();
  Request buffer{};
  const std::array<std::uint8_t, 32> block{};
  // Most commands fail at the open, because no vendor device exists.
  EXPECT_EQ(lib.command_0_3(0, buffer), kOpenFailed);
  EXPECT_EQ(lib.command_1_2(0), kOpenFailed);
  // The kept variant reports kFailed, not kOpenFailed.
  EXPECT_EQ(lib.command_1_2_kept(0), kFailed);
  EXPECT_EQ(lib.read_memory(0, 0x1234, buffer), kOpenFailed);
  EXPECT_EQ(lib.write_memory_1(0, 0, 1), kOpenFailed);
  EXPECT_EQ(lib.write_memory_2(0, 0, 1, 2), kOpenFailed);
  EXPECT_EQ(lib.write_memory_block(0, 0, block.data(), 2), kOpenFailed);
  // The length alone changes the result: 2 bytes gives kOpenFailed, 7 gives kFailed.
  EXPECT_EQ(lib.write_memory_block(0, 0, block.data(), 7), kFailed);
  EXPECT_EQ(lib.write_memory_32(0, 0, block), kFailed);
  EXPECT_EQ(lib.read_power_level(0, buffer), kOpenFailed);
  EXPECT_EQ(lib.write_power_level(0, 5), kOpenFailed);
  EXPECT_EQ(lib.commit_settings(0), kOpenFailed);
  EXPECT_EQ(lib.set_report_mode(0, 1, 8), kOpenFailed);
  EXPECT_EQ(lib.set_button_mask(0, 0x3F), kOpenFailed);
  // These two report a count of 0 instead of an error code.
  EXPECT_EQ(lib.read_device_info(0), 0);
  EXPECT_EQ(lib.disable_reporting(0), 0);
  // A power step in either direction yields no new level.
  EXPECT_EQ(step_power_level(lib, kPowerUp), std::nullopt);
  EXPECT_EQ(step_power_level(lib, kPowerDown), std::nullopt);
  // A raw path that names no present interface also fails to open.
  EXPECT_EQ(lib.transport().exchange_by_path(
                L"\\\\?\\hid#vid_0000&pid_0000#0#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                buffer.data(), buffer.data(), 9, 8),
            kOpenFailed);
  EXPECT_EQ(lib.read_input_report(0), 0);
  EXPECT_EQ(lib.stop_readers(), 0);
  // None of the failures above posts anything to the window.
  EXPECT_TRUE(window.take().empty());
}

TEST_F(DeviceWin32Test, ReaderPostsOpenFailedToTheWindowOnce) {
  // Arming succeeds for a pipe that does not exist; the open is tried only by the first read.
  ASSERT_EQ(lib.arm_reader(4, L"\\\\.\\pipe\\qz-no-such-pipe", 32), 1);
  EXPECT_EQ(lib.read_input_report(4), 0);
  // A second read also returns 0 and posts nothing more, so the failure is reported once.
  EXPECT_EQ(lib.read_input_report(4), 0);
  const std::vector<MSG> messages = window.take();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kMsgOpenFailed);
  // wParam carries the slot number.
  EXPECT_EQ(messages[0].wParam, 4u);
  EXPECT_EQ(messages[0].lParam, 0);
}

// An outbound message pipe stands in for a HID interface. Each write is one message, which the
// reader receives as one whole report.
class PipeServer {
 public:
  explicit PipeServer(const std::wstring& name)
      : pipe_(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT,
                                 4, 4096, 4096, 0, nullptr)) {}
  bool ok() const { return static_cast<bool>(pipe_); }
  // The write is blocking. It counts as success only if every byte was written.
  bool write(const std::vector<std::uint8_t>& bytes) {
    DWORD written = 0;
    return ::WriteFile(pipe_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
  }

 private:
  winfx::UniqueFile pipe_;
};

TEST_F(DeviceWin32Test, ReadCompletingLaterReportsItsByteCountAndEvent) {
  const std::wstring path = L"\\\\.\\pipe\\qz-device-test-report";
  PipeServer server(path);
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(lib.arm_reader(1, path, 32), 1);
  int result = -1;
  // read_input_report blocks until the pipe delivers, so it runs on its own thread.
  std::thread reader([&] { result = lib.read_input_report(1); });
  ::Sleep(100);  // let the read become pending
  std::vector<std::uint8_t> report(32, 0);
  report[0] = 1;
  report[1] = 18;
  // Byte 3 holds the event kind and byte 4 its value; take_input_event hands back exactly this
  // pair below.
  report[3] = kEventButtons;
  report[4] = 0x08;
  ASSERT_TRUE(server.write(report));
  reader.join();
  // 1 means the read completed.
  EXPECT_EQ(result, 1);
  const std::optional<MSG> msg = window.wait_one();
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, kMsgInputReport);
  EXPECT_EQ(msg->wParam, 1u);
  // lParam carries the number of bytes read, here the full 32.
  EXPECT_EQ(msg->lParam, 32);
  InputEvent event;
  ASSERT_TRUE(lib.take_input_event(1, &event));
  EXPECT_EQ(event, (InputEvent{kEventButtons, 0x08}));
}

TEST_F(DeviceWin32Test, StopReadersCancelsAPendingReadFromAnotherThread) {
  const std::wstring path = L"\\\\.\\pipe\\qz-device-test-stop";
  PipeServer server(path);
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(lib.arm_reader(2, path, 32), 1);
  int result = -1;
  std::atomic<bool> finished{false};
  std::thread reader([&] {
    result = lib.read_input_report(2);
    finished = true;
  });
  // A stop reaches only a read that has started; repeat it until one has.
  for (int i = 0; i < 2000 && !finished; ++i) {
    // stop_readers returns 0 whether or not a read was pending yet. The loop is bounded at 2000
    // rounds of 5 ms.
    EXPECT_EQ(lib.stop_readers(), 0);
    ::Sleep(5);
  }
  reader.join();
  // A cancelled read still returns 1. Its end is posted as kMsgReadEnded with lParam 0.
  EXPECT_EQ(result, 1);
  const std::optional<MSG> msg = window.wait_one();
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, kMsgReadEnded);
  EXPECT_EQ(msg->wParam, 2u);
  EXPECT_EQ(msg->lParam, 0);
  // After the stop, the slot's path is cleared.
  EXPECT_EQ(lib.reader_path(2), L"");
}

TEST(DeviceWin32Platform, ClockAndTextConversion) {
  Win32Clock clock;
  // The clock is checked only against a fixed lower bound, as a sign that it reads real time.
  EXPECT_GT(clock.unix_seconds(), 1'600'000'000u);
  Win32HidAccess hid;
  EXPECT_EQ(hid.decode_ansi("QZM601"), L"QZM601");
  EXPECT_EQ(hid.decode_ansi(""), L"");
  // Opening an empty path gives nullptr.
  EXPECT_EQ(hid.open(L"", HidOpenMode::kNoAccess), nullptr);
}

}  // namespace
}  // namespace qz::device::win32
