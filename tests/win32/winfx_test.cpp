// The toolkit's owners with behaviour of their own: the tray icon's tracking against a shell
// that fails as a real one does, the message-only window, and the event waiter's thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "winfx/event_waiter.h"
#include "winfx/message_window.h"
#include "winfx/tray_icon.h"

namespace qz::winfx {
namespace {

// A notification area: holds at most our one icon; NIM_ADD fails while it is held or while the
// shell is not ready, NIM_MODIFY fails while it is not held.
class FakeShell final : public TrayIcon::Shell {
 public:
  bool Notify(DWORD message, NOTIFYICONDATAW*) override {
    calls.push_back(message);
    switch (message) {
      case NIM_ADD:
        if (!ready || held) return false;
        held = true;
        return true;
      case NIM_MODIFY:
        return held;
      case NIM_DELETE: {
        const bool was = held;
        held = false;
        return was;
      }
      default:
        return false;
    }
  }
  int Count(DWORD message) const {
    int n = 0;
    for (DWORD m : calls) n += m == message ? 1 : 0;
    return n;
  }

  bool ready = true;
  bool held = false;
  std::vector<DWORD> calls;
};

constexpr UINT_PTR kRetryTimer = 7;

struct TrayFixture : ::testing::Test {
  MessageOnlyWindow window{L"QZ Mouse toolkit test",
                           [](UINT, WPARAM, LPARAM, LRESULT*) { return false; }};
  FakeShell shell;
  const UINT taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION: shared

  std::unique_ptr<TrayIcon> Make() {
    return std::make_unique<TrayIcon>(window.get(), 1, WM_APP, kRetryTimer, L"tip", shell);
  }
};

TEST_F(TrayFixture, ABroadcastWhileTheIconIsThereModifiesItAndTheExitStillDeletesIt) {
  auto tray = Make();
  tray->Show(icon);
  ASSERT_TRUE(shell.held);
  // Another program broadcasts "TaskbarCreated": our icon is still there.
  EXPECT_TRUE(tray->OnMessage(taskbar_created, 0));
  EXPECT_EQ(shell.Count(NIM_ADD), 1);
  EXPECT_EQ(shell.Count(NIM_MODIFY), 1);
  EXPECT_TRUE(tray->present());
  tray.reset();
  EXPECT_FALSE(shell.held) << "a ghost icon after exit";
}

TEST_F(TrayFixture, ARestartedShellGetsTheIconAddedAgain) {
  auto tray = Make();
  tray->Show(icon);
  shell.held = false;  // the shell restarted without our icon
  tray->OnMessage(taskbar_created, 0);
  EXPECT_EQ(shell.Count(NIM_ADD), 2);
  EXPECT_TRUE(shell.held);
  // The icon's changes go on as modifications.
  tray->Show(icon);
  EXPECT_EQ(shell.Count(NIM_ADD), 2);
  EXPECT_EQ(shell.Count(NIM_MODIFY), 2);  // the failed one at the restart, and this one
}

TEST_F(TrayFixture, AFailedAddIsRetriedWithGrowingPausesABoundedNumberOfTimes) {
  shell.ready = false;
  auto tray = Make();
  tray->Show(icon);
  std::vector<UINT> pauses;
  for (int i = 0; i < 50 && tray->pending_retry_ms() != 0; ++i) {
    pauses.push_back(tray->pending_retry_ms());
    EXPECT_TRUE(tray->OnMessage(WM_TIMER, kRetryTimer));
  }
  ASSERT_EQ(static_cast<int>(pauses.size()), TrayIcon::kMaxRetries);
  for (size_t i = 1; i < pauses.size(); ++i) EXPECT_EQ(pauses[i], 2 * pauses[i - 1]);
  EXPECT_EQ(shell.Count(NIM_ADD), 1 + TrayIcon::kMaxRetries);
  // The shell that comes up later announces itself, and the icon is added then.
  shell.ready = true;
  tray->OnMessage(taskbar_created, 0);
  EXPECT_TRUE(shell.held);
  tray.reset();
  EXPECT_FALSE(shell.held);
}

TEST_F(TrayFixture,
       ARetryThatSucceedsEndsTheRetriesAShellThatComesBackAddsAtOnceAndTheExitStillDeletes) {
  shell.ready = false;
  auto tray = Make();
  tray->Show(icon);
  ASSERT_NE(tray->pending_retry_ms(), 0u);
  shell.ready = true;
  tray->OnMessage(WM_TIMER, kRetryTimer);
  EXPECT_TRUE(shell.held);
  EXPECT_EQ(tray->pending_retry_ms(), 0u);
  // The shell restarts and is slow to take icons: the re-add fails, and is retried.
  shell.held = false;
  shell.ready = false;
  tray->OnMessage(taskbar_created, 0);
  EXPECT_FALSE(tray->present());
  EXPECT_NE(tray->pending_retry_ms(), 0u);
  // The shell, ready now, announces itself again: the icon is added at once.
  shell.ready = true;
  tray->OnMessage(taskbar_created, 0);
  EXPECT_TRUE(shell.held);
  EXPECT_EQ(tray->pending_retry_ms(), 0u);
  // It goes again, and no add succeeds before the exit.
  shell.held = false;
  shell.ready = false;
  tray->OnMessage(taskbar_created, 0);
  ASSERT_FALSE(tray->present());
  const int deletes = shell.Count(NIM_DELETE);
  tray.reset();
  EXPECT_EQ(shell.Count(NIM_DELETE), deletes + 1) << "the exit deletes what was ever added";
}

TEST(MessageOnlyWindow, ReceivesPostedMessagesOnItsThreadAndIsNoTopLevelWindow) {
  std::vector<UINT> seen;
  MessageOnlyWindow window(L"QZ Mouse toolkit test 2", [&](UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_APP + 5) seen.push_back(msg);
    return msg == WM_APP + 5;
  });
  ASSERT_TRUE(window);
  EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, L"QZ Mouse toolkit test 2", nullptr),
            window.get());
  ::PostMessageW(window.get(), WM_APP + 5, 0, 0);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  EXPECT_EQ(seen.size(), 1u);
}

// Auto-reset events stand in for the pulsed instance events; an empty handle in the set keeps
// the others' indices.
TEST(EventWaiter, ReportsEachEventByItsIndexAndEndsWhenDestroyed) {
  UniqueHandle first(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UniqueHandle third(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::mutex mutex;
  std::vector<int> woken;
  auto count = [&] {
    std::lock_guard lock(mutex);
    return woken.size();
  };
  {
    EventWaiter waiter({first.get(), nullptr, third.get()}, [&](const EventWaiter::Wait& wait) {
      for (;;) {
        const int result = wait();
        std::lock_guard lock(mutex);
        woken.push_back(result);
        if (result < 0) return;
      }
    });
    for (HANDLE event : {third.get(), first.get(), third.get()}) {
      const size_t before = count();
      ::SetEvent(event);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (count() == before && std::chrono::steady_clock::now() < deadline) ::Sleep(1);
      ASSERT_EQ(count(), before + 1);
    }
  }  // the destructor stops the wait and joins the thread
  EXPECT_EQ(woken, (std::vector<int>{2, 0, 2, EventWaiter::kStopped}));
}

}  // namespace
}  // namespace qz::winfx
