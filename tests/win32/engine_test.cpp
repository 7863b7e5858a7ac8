// The workers' wake-up on the platform's named events: no raise is ever lost, also when the
// raises come while the worker is busy, and closing ends a worker that waits.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "engine/win32/raw_input_monitor.h"
#include "engine/win32/system_seams.h"
#include "winfx/message_window.h"

namespace qz::engine::win32 {
namespace {

std::wstring UniqueName(const wchar_t* what) {
  static int count = 0;
  return L"Local\\QZTest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + what + L"-" +
         std::to_wstring(++count);
}

TEST(EventSignal, ARaiseWhileNobodyWaitsIsKeptAndCloseEndsTheWaiting) {
  EventSignal signal(UniqueName(L"kept").c_str());
  signal.Raise();
  EXPECT_TRUE(signal.Wait());
  // With nothing raised since, a worker waits (it may look once more first) until closed.
  auto worker = std::async(std::launch::async, [&] {
    int wakes = 0;
    while (signal.Wait()) ++wakes;
    return wakes;
  });
  EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  signal.Close();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_LE(worker.get(), 1);
  EXPECT_FALSE(signal.Wait());
}

// Another process of the user can take a wake-up's name with an object of another type; the
// engine's wake-ups must work all the same.
TEST(EventSignal, ANameTakenByAnotherKindOfObjectStillWakesTheWorker) {
  const std::wstring name = UniqueName(L"squatted");
  winfx::UniqueHandle squatter(::CreateMutexW(nullptr, FALSE, name.c_str()));
  ASSERT_TRUE(squatter);
  EventSignal signal(name.c_str());
  signal.Raise();
  EXPECT_TRUE(signal.Wait());
  signal.Close();
  EXPECT_FALSE(signal.Wait());
}

// A producer publishes 1..N and raises after each; the worker looks at the latest value after
// every wake-up, as the button worker drains its queue. The worker must see N without another
// raise: a wake-up lost between its look and the event's reset would leave it waiting.
TEST(EventSignal, AWorkerAlwaysSeesTheLastPieceOfWork) {
  // The window creates the workers' events with manual reset before the engine opens them.
  const std::wstring name = UniqueName(L"burst");
  const winfx::UniqueHandle created(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(created);
  EventSignal signal(name.c_str());
  constexpr int kRounds = 20;
  constexpr int kPieces = 2000;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> published{0};
    auto worker = std::async(std::launch::async, [&] {
      int seen = 0;
      while (seen < kPieces && signal.Wait()) seen = published.load();
      return seen;
    });
    for (int i = 1; i <= kPieces; ++i) {
      published.store(i);
      signal.Raise();
      if (i % 64 == round % 64) std::this_thread::yield();
    }
    if (worker.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      signal.Close();  // ends the stuck worker, so the test can report instead of hanging
      worker.wait();
      FAIL() << "round " << round << ": the worker missed the last raise";
    }
    EXPECT_EQ(worker.get(), kPieces) << "round " << round;
  }
}

// The system can lose a program's raw-input registrations (a sleep, a locked session, a change
// of display): a renewal finds them missing and registers both again, and leaves them alone
// while they are in place.
TEST(RawInputRegistrations, ARenewalRegistersAgainWhatWasLostAndOnlyThat) {
  const winfx::MessageOnlyWindow window(L"QZ Mouse raw input test",
                                        [](UINT, WPARAM, LPARAM, LRESULT*) { return false; });
  RawInputRegistrations registrations(window.get());
  ASSERT_TRUE(registrations.ok());
  EXPECT_TRUE(RawInputRegistrations::InPlace(window.get()));
  EXPECT_FALSE(registrations.Renew());

  for (USHORT page : {USHORT{0xFF12}, USHORT{1}}) {  // the vendor collection, then every mouse
    RAWINPUTDEVICE lost{page, static_cast<USHORT>(page == 1 ? 2 : 1), RIDEV_REMOVE, nullptr};
    ASSERT_TRUE(::RegisterRawInputDevices(&lost, 1, sizeof(lost)));
    EXPECT_FALSE(RawInputRegistrations::InPlace(window.get()));
    EXPECT_TRUE(registrations.Renew());
    EXPECT_TRUE(RawInputRegistrations::InPlace(window.get()));
  }
}

}  // namespace
}  // namespace qz::engine::win32
