/*
 * Checks the per-slot readers of gmlib. arm_reader stores a path and report length;
 * read_input_report opens that path, reads one report, and posts a message to the notify window
 * with the byte count. Buttons and tilt reports also queue an InputEvent, which
 * take_input_event(s) hands over. rearm_devices refreshes the table, turns report mode on, and
 * asks the ReaderHost to serve each slot after stopping any running reader. ReaderThreads is the
 * host that runs real threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "device/reader_threads.h"
#include "unit/device/link_fixture.h"

namespace qz::device::testing {
namespace {

using fakes::PostedMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ReaderTest : public LinkTest {
 protected:
  // Every posted message is addressed to kWindow, which Msg assumes.
  void SetUp() override { lib.set_notify_window(kWindow); }
  // Some tests hand the link a host that lives only inside the test body, so the pointer is
  // dropped before the fixture goes away.
  void TearDown() override { lib.set_reader_host(nullptr); }

  // Arms `slot` with the mouse's path and a 32-byte report length, and expects success (1).
  fakes::SimMouse& armed_mouse(int slot = 0) {
    fakes::SimMouse& mouse = bus.add_mouse();
    EXPECT_EQ(lib.arm_reader(slot, mouse.path(), 32), 1);
    return mouse;
  }
  // Builds the expected message, with the slot as wparam and the byte count (or 0) as lparam.
  static PostedMessage Msg(std::uint32_t message, int slot, std::intptr_t lparam) {
    return {kWindow, message, static_cast<std::uintptr_t>(slot), lparam};
  }
  // Lets other threads run until `done` holds; gives up after a generous safety limit.
  static bool await(const std::function<bool()>& done) {
    // The limit is in real time, not the simulated clock, since other threads must actually run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

// Slot 0 was never armed and 25 is beyond kSlots, so both return 0 and nothing is opened.
TEST_F(ReaderTest, SlotWithoutPathReadsNothingAndPostsNothing) {
  bus.add_mouse().push_buttons(1);
  EXPECT_EQ(lib.read_input_report(0), 0);
  EXPECT_EQ(lib.read_input_report(25), 0);
  EXPECT_THAT(poster.messages(), IsEmpty());
  EXPECT_EQ(bus.opens(), 0);
}

// The button report posts its full 32 bytes and the tilt report its 20. Each report yields one
// event, taken oldest first; the tilt value comes from byte 4.
TEST_F(ReaderTest, VendorReportsAreAnnouncedWithTheirByteCountAndKeptAsCopies) {
  fakes::SimMouse& mouse = armed_mouse(2);
  mouse.push_buttons(0x09);
  Report tilt = {1, 18, 0, 3, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 20 bytes
  mouse.push_input(tilt);
  EXPECT_EQ(lib.read_input_report(2), 1);
  EXPECT_EQ(lib.read_input_report(2), 1);  // overwrites the reader's buffer
  EXPECT_THAT(poster.messages(),
              ElementsAre(Msg(kMsgInputReport, 2, 32), Msg(kMsgInputReport, 2, 20)));
  InputEvent event;
  ASSERT_TRUE(lib.take_input_event(2, &event));
  EXPECT_EQ(event, (InputEvent{kEventButtons, 0x09}));
  ASSERT_TRUE(lib.take_input_event(2, &event));
  EXPECT_EQ(event, (InputEvent{kEventTilt, 0xFF}));
  EXPECT_FALSE(lib.take_input_event(2, &event));
  EXPECT_EQ(bus.read_opens(), 2);  // each read opens and closes its own handle
  EXPECT_EQ(bus.open_handles(), 0);
}

// Neither report is a buttons or tilt report: the first differs from the tilt report in its second
// byte, the second in its first byte. Each read posts kMsgReadEnded with its 5 bytes and queues no
// event.
TEST_F(ReaderTest, OtherReportsEndTheReadWithoutAnEvent) {
  fakes::SimMouse& mouse = armed_mouse();
  mouse.push_input({1, 17, 0, 4, 1});
  mouse.push_input({2, 18, 0, 4, 1});
  EXPECT_EQ(lib.read_input_report(0), 1);
  EXPECT_EQ(lib.read_input_report(0), 1);
  EXPECT_THAT(poster.messages(), ElementsAre(Msg(kMsgReadEnded, 0, 5), Msg(kMsgReadEnded, 0, 5)));
  InputEvent event;
  EXPECT_FALSE(lib.take_input_event(0, &event));
}

// The failed open posts kMsgOpenFailed once and clears the path, so the second read finds no path
// and posts nothing. The one 2 ms sleep comes from the failed attempt.
TEST_F(ReaderTest, PathThatCannotBeOpenedIsAnnouncedOnceAndForgotten) {
  EXPECT_EQ(lib.arm_reader(3, L"\\\\?\\hid#unplugged", 32), 1);
  EXPECT_EQ(lib.read_input_report(3), 0);
  EXPECT_EQ(lib.read_input_report(3), 0);
  EXPECT_THAT(poster.messages(), ElementsAre(Msg(kMsgOpenFailed, 3, 0)));
  EXPECT_EQ(lib.reader_path(3), L"");
  EXPECT_EQ(clock.sleeps(), std::vector<int>{2});
}

// stop_readers interrupts the blocked read, which still returns 1 and posts kMsgReadEnded with 0
// bytes. The path is cleared and the handle closed.
TEST_F(ReaderTest, StopReadersEndsAPendingRead) {
  fakes::SimMouse& mouse = armed_mouse();
  int result = -1;
  std::thread reader([&] { result = lib.read_input_report(0); });
  ASSERT_TRUE(mouse.wait_for_readers(1));
  EXPECT_EQ(lib.stop_readers(), 0);
  reader.join();
  EXPECT_EQ(result, 1);
  EXPECT_THAT(poster.messages(), ElementsAre(Msg(kMsgReadEnded, 0, 0)));
  EXPECT_EQ(lib.reader_path(0), L"");
  EXPECT_EQ(bus.open_handles(), 0);
}

TEST_F(ReaderTest, StopRequestedBeforeTheReadWaitsIsNotMissed) {
  fakes::SimMouse& mouse = armed_mouse();
  // The stop is set before the read begins, so the read must check the state before it blocks.
  lib.set_reader_state(0, kReaderStopRequested);
  // Should the stop be missed, the read would wait for a report: this one arrives after a
  // safety limit and would show up as a 12180 message.
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  // The watchdog waits on `finished` under the mutex, so it wakes at once when the read returns,
  // and only pushes a button if the read is still stuck after 20 s.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(m);
    if (!cv.wait_for(hold, std::chrono::seconds(20), [&] { return finished; })) {
      mouse.push_buttons(1);
    }
  });
  EXPECT_EQ(lib.read_input_report(0), 1);
  {
    std::lock_guard<std::mutex> hold(m);
    finished = true;
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_THAT(poster.messages(), ElementsAre(Msg(kMsgReadEnded, 0, 0)));
}

// A length of 33 or 0 is refused, and so is slot 20, one past the last slot. reader_count then
// reports 6 after arming slots 0 and 5, so it counts up to the highest armed slot plus one, not
// the armed slots.
TEST_F(ReaderTest, ReportLengthsOutside1To32AreRefused) {
  const std::wstring path = bus.add_mouse().path();
  EXPECT_EQ(lib.arm_reader(0, path, 33), 0);
  EXPECT_EQ(lib.arm_reader(0, path, 0), 0);
  EXPECT_EQ(lib.arm_reader(20, path, 8), 0);
  EXPECT_EQ(lib.reader_count(), 0);
  EXPECT_EQ(lib.arm_reader(0, path, 32), 1);
  EXPECT_EQ(lib.arm_reader(5, path, 8), 1);
  EXPECT_EQ(lib.reader_count(), 6);
}

// An event is queued only after a successful post. With no window (0) or a refused post, the
// report is read but its event is dropped.
TEST_F(ReaderTest, EventsAreQueuedOnlyForAMessageThatWasPosted) {
  fakes::SimMouse& mouse = armed_mouse();
  InputEvent event;
  lib.set_notify_window(0);  // nobody to tell
  mouse.push_buttons(1);
  EXPECT_EQ(lib.read_input_report(0), 1);
  lib.set_notify_window(kWindow);
  poster.set_refuse(true);  // the window's queue is full
  mouse.push_buttons(2);
  EXPECT_EQ(lib.read_input_report(0), 1);
  EXPECT_FALSE(lib.take_input_event(0, &event));
  poster.set_refuse(false);
  mouse.push_buttons(3);
  EXPECT_EQ(lib.read_input_report(0), 1);
  ASSERT_TRUE(lib.take_input_event(0, &event));
  EXPECT_EQ(event.value, 3);
  EXPECT_FALSE(lib.take_input_event(0, &event));
}

// Reading kEventQueueDepth + 1 reports without taking any fills the queue. The last report is
// announced as kMsgReadEnded instead of kMsgInputReport, and the queue still yields the oldest
// event, value 0.
TEST_F(ReaderTest, WindowTooFarBehindGetsReadEndedInsteadOfMoreEvents) {
  fakes::SimMouse& mouse = armed_mouse();
  for (int i = 0; i <= kEventQueueDepth; ++i) {
    mouse.push_buttons(static_cast<std::uint8_t>(i));
    ASSERT_EQ(lib.read_input_report(0), 1);
  }
  const std::vector<PostedMessage> messages = poster.messages();
  ASSERT_EQ(messages.size(), static_cast<std::size_t>(kEventQueueDepth + 1));
  EXPECT_EQ(messages[kEventQueueDepth - 1], Msg(kMsgInputReport, 0, 32));
  EXPECT_EQ(messages[kEventQueueDepth], Msg(kMsgReadEnded, 0, 32));
  InputEvent event;
  ASSERT_TRUE(lib.take_input_event(0, &event));
  EXPECT_EQ(event.value, 0);  // oldest first
}

TEST_F(ReaderTest, RearmWithoutReadersSendsReportModeOnToEachDeviceInOrder) {
  bus.add_mouse();
  bus.add_mouse();
  applied.StoreEntry(kButton4, {action::kLeftClick, {}});
  EXPECT_EQ(lib.rearm_devices(), 0);
  ASSERT_EQ(lib.device_count(), 2);
  std::vector<std::pair<std::wstring, Report>> commands;
  // bus.wire() lists every set request with its path, and byte 1 = 7 picks out the report-mode
  // commands from the identity traffic.
  for (const auto& entry : bus.wire()) {
    if (entry.second[1] == 7) commands.push_back(entry);
  }
  EXPECT_THAT(commands,
              ElementsAre(std::pair{bus.mouse(0).path(), Bytes({0, 7, 1, 1, 0, 0, 0, 0, 0})},
                          std::pair{bus.mouse(1).path(), Bytes({0, 7, 1, 1, 0, 0, 0, 0, 0})}));
  // The last wire entry is a report-mode command, so the mode goes out only after the whole
  // refresh.
  EXPECT_EQ(bus.wire().back().second[1], 7);  // after the refresh's identity exchanges
  // No reader serves a slot, so none is marked running and no button mask is sent.
  for (int s = 0; s < kSlots; ++s) EXPECT_EQ(lib.reader_state(s), kReaderIdle);
  EXPECT_EQ(lib.reader_count(), 0);
}

// With ReaderThreads as host, rearm marks the slot running, stores the mouse's path and sets
// report mode 1. With the button 4 assignment stored, it sends button mask 0x08.
TEST_F(ReaderTest, ReaderThreadServesItsSlotAndAcknowledgesAStop) {
  fakes::SimMouse& mouse = bus.add_mouse();
  applied.StoreEntry(kButton4, {action::kLeftClick, {}});
  {
    ReaderThreads threads(lib);
    lib.set_reader_host(&threads);
    ASSERT_EQ(lib.rearm_devices(), 0);
    EXPECT_EQ(lib.reader_state(0), kReaderRunning);
    EXPECT_TRUE(threads.serving(0));
    EXPECT_EQ(lib.reader_path(0), mouse.path());
    EXPECT_EQ(mouse.report_mode(), 1);
    EXPECT_EQ(mouse.button_mask(), 0x08);

    ASSERT_TRUE(mouse.wait_for_readers(1));
    mouse.push_buttons(0x08);
    ASSERT_TRUE(poster.wait_for(1));
    InputEvent event;
    ASSERT_TRUE(lib.take_input_event(0, &event));
    EXPECT_EQ(event, (InputEvent{kEventButtons, 0x08}));

    // A second re-arm stops the running reader and waits for its acknowledgement.
    ASSERT_TRUE(mouse.wait_for_readers(1));
    int looks = 0;
    // During the second rearm, each 1 ms sleep taken while the stop is still unanswered blocks
    // until the real thread answers. At most one look shows the wait sleeps in 1 ms steps and ends
    // as soon as the state leaves kReaderStopRequested.
    clock.set_on_sleep([&](int ms) {
      if (ms != 1 || lib.reader_state(0) != kReaderStopRequested) return;
      ++looks;
      await([&] { return lib.reader_state(0) != kReaderStopRequested; });
    });
    clock.clear_sleeps();
    ASSERT_EQ(lib.rearm_devices(), 0);
    clock.set_on_sleep(nullptr);
    EXPECT_LE(looks, 1);
    EXPECT_THAT(poster.messages(),
                ElementsAre(Msg(kMsgInputReport, 0, 32), Msg(kMsgReadEnded, 0, 0)));
    // Served again by a new thread after the refresh.
    EXPECT_EQ(lib.reader_state(0), kReaderRunning);
    EXPECT_TRUE(threads.serving(0));
  }
  // Destroying ReaderThreads stops its thread and leaves the slot in kReaderStopped.
  EXPECT_EQ(lib.reader_state(0), kReaderStopped);
  EXPECT_EQ(bus.open_handles(), 0);
}

// Claims a slot by marking it running without starting a thread, so a later stop request is never
// acknowledged.
class MarkOnlyHost : public ReaderHost {
 public:
  explicit MarkOnlyHost(gmlib& lib) : lib_(lib) {}
  bool serve(int slot) override {
    lib_.set_reader_state(slot, kReaderRunning);  // marks, but no thread ever answers
    return true;
  }

 private:
  gmlib& lib_;
};

// The stuck reader makes rearm sleep 1 ms kStopAckWaitMs times, then give up and leave the slot
// idle. The refresh still runs afterwards, as its 1, 8, 1 sleeps show.
TEST_F(ReaderTest, RearmGivesUpOnAReaderThatNeverAnswersAndLeavesItIdle) {
  bus.add_mouse();
  MarkOnlyHost host(lib);
  lib.set_reader_host(&host);
  lib.rearm_devices();
  ASSERT_EQ(lib.reader_state(0), kReaderRunning);
  clock.clear_sleeps();
  lib.set_reader_host(nullptr);
  lib.rearm_devices();
  const std::vector<int> sleeps = clock.sleeps();
  ASSERT_GT(sleeps.size(), static_cast<std::size_t>(kStopAckWaitMs) + 3);
  EXPECT_EQ(std::vector<int>(sleeps.begin(), sleeps.begin() + kStopAckWaitMs),
            std::vector<int>(kStopAckWaitMs, 1));
  EXPECT_EQ(std::vector<int>(sleeps.begin() + kStopAckWaitMs, sleeps.begin() + kStopAckWaitMs + 3),
            (std::vector<int>{1, 8, 1}));  // then the refresh's identity exchange
  EXPECT_EQ(lib.reader_state(0), kReaderIdle);
  EXPECT_EQ(lib.device_count(), 1);
}

// Slot 4 has no path, so the served thread finds nothing to read and exits, leaving the slot idle.
// serve accepts the slot again afterwards.
TEST_F(ReaderTest, ReaderWithNothingToReadRetiresAndLeavesItsSlotIdle) {
  ReaderThreads threads(lib);
  ASSERT_TRUE(threads.serve(4));
  ASSERT_TRUE(await([&] { return !threads.serving(4); }));
  EXPECT_EQ(lib.reader_state(4), kReaderIdle);
  EXPECT_TRUE(threads.serve(4));  // a finished reader can be started again
}

}  // namespace
}  // namespace qz::device::testing

namespace qz::device::testing {
namespace {

// Slot 3 holds three queued events. take_input_events passes all of them in order and returns 3, a
// second call returns 0, and slot kSlots is out of range so it also returns 0.
TEST_F(ReaderTest, OneTakeHandsOverEveryQueuedEventOfTheSlotInOrder) {
  fakes::SimMouse& mouse = armed_mouse(3);
  for (std::uint8_t mask : {0x20, 0x00, 0x20}) {
    mouse.push_buttons(mask);
    ASSERT_EQ(lib.read_input_report(3), 1);
  }
  // Three 12180 messages were posted; the first one handled takes all three events, and the
  // later ones find nothing left (none takes an event that another message announced).
  std::vector<InputEvent> taken;
  EXPECT_EQ(lib.take_input_events(3, [&](const InputEvent& e) { taken.push_back(e); }), 3);
  EXPECT_THAT(taken, ElementsAre(InputEvent{kEventButtons, 0x20}, InputEvent{kEventButtons, 0},
                                 InputEvent{kEventButtons, 0x20}));
  EXPECT_EQ(lib.take_input_events(3, [&](const InputEvent& e) { taken.push_back(e); }), 0);
  EXPECT_EQ(lib.take_input_events(kSlots, [&](const InputEvent& e) { taken.push_back(e); }), 0);
}

// The reader never answers, so the wait has to end on simulated elapsed time rather than on a
// count of looks.
TEST_F(ReaderTest, RearmWaitForAStopIsBoundedByElapsedTimeWhenSleepsRunLong) {
  bus.add_mouse();
  MarkOnlyHost host(lib);
  lib.set_reader_host(&host);
  lib.rearm_devices();
  ASSERT_EQ(lib.reader_state(0), kReaderRunning);
  lib.set_reader_host(nullptr);
  // Each 1 ms look takes a timer tick of about 16 ms, as a 1 ms sleep does at the default
  // resolution.
  int looks = 0;
  clock.set_on_sleep([&](int ms) {
    if (ms != 1 || lib.reader_state(0) != kReaderStopRequested) return;
    ++looks;
    // The extra 15 ms makes each look cost about 16 ms of simulated time, so roughly
    // kStopAckWaitMs / 16 looks fit in the wait.
    clock.sleep_ms(15);
  });
  lib.rearm_devices();
  clock.set_on_sleep(nullptr);
  EXPECT_GE(looks, kStopAckWaitMs / 16 - 1);
  EXPECT_LE(looks, kStopAckWaitMs / 16 + 1);  // not 2000 looks, 31 s
  EXPECT_EQ(lib.reader_state(0), kReaderIdle);
}

// A HID interface whose reads fail at once, as one does when its read cannot even start.
class FailingReads : public HidAccess {
 public:
  bool enumerate(std::vector<std::wstring>* paths) override {
    paths->assign({L"\\\\?\\hid#failing"});
    return true;
  }
  std::unique_ptr<HidDevice> open(const std::wstring&, HidOpenMode) override {
    opens.fetch_add(1);
    return std::make_unique<Device>();
  }
  // Atomic because the reader thread opens the device while the test thread later reads the count.
  std::atomic<int> opens{0};

 private:
  struct Device : HidDevice {
    std::optional<HidCaps> caps() override { return std::nullopt; }
    bool get_feature(std::uint8_t*, int) override { return false; }
    bool set_feature(const std::uint8_t*, int) override { return false; }
    std::optional<std::wstring> string_descriptor(HidString, int, int) override {
      return std::nullopt;
    }
    HidRead read_input(std::uint8_t*, int) override { return {HidRead::kFailed, 0}; }
    void interrupt() override {}
  };
};

// The reader thread opens the path once, and its failed read posts kMsgReadEnded with 0 bytes. The
// path is cleared and the slot left idle, so the thread ends instead of retrying.
TEST_F(ReaderTest, ReadThatFailsAtOnceStopsItsSlotInsteadOfSpinning) {
  FailingReads failing;
  gmlib link{failing, clock, poster, applied, shared};
  link.set_notify_window(kWindow);
  ASSERT_EQ(link.arm_reader(0, L"\\\\?\\hid#failing", 32), 1);
  {
    ReaderThreads threads(link);
    ASSERT_TRUE(threads.serve(0));
    ASSERT_TRUE(await([&] { return !threads.serving(0); }));
  }
  EXPECT_EQ(failing.opens.load(), 1);
  EXPECT_THAT(poster.messages(), ElementsAre(Msg(kMsgReadEnded, 0, 0)));
  EXPECT_EQ(link.reader_path(0), L"");
  EXPECT_EQ(link.reader_state(0), kReaderIdle);
}

}  // namespace
}  // namespace qz::device::testing
