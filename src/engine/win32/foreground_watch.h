// Following the program in front: a system foreground event, on a thread of its own, switches
// the set in force.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/profile_switch.h"
#include "engine/win32/raw_input_monitor.h"

namespace qz::engine::win32 {

// The file name of the program that owns `window` ("notepad.exe"); empty when it cannot be
// found out.
std::wstring ProgramOfWindow(HWND window);

// A thread that listens for EVENT_SYSTEM_FOREGROUND and EVENT_OBJECT_FOCUS (out of context: the
// system calls back on this thread, which only waits for messages; nothing polls) and tells the
// switch the program whose window is in front. The program lookup runs here, never on the hook's
// thread. It is the switch's only writer once started.
//
// It also looks at the foreground after every mouse button and wheel event (told by the raw-input
// monitor; a burst asks once): Wine 8 reports no foreground change between processes with any
// event, and the window a click brings forward is then in force from the click's release on.
//
// The thread's message-only window (class kInForceWindowClass) carries as its text the program
// whose profile is in force, empty for all applications: what a support tool or a test reads.
inline constexpr wchar_t kInForceWindowClass[] = L"QZ Mouse profile in force";

class ForegroundWatch final : public MouseActivityListener {
 public:
  explicit ForegroundWatch(ProfileSwitch& profiles) : profiles_(profiles) {}
  ~ForegroundWatch() override { Stop(); }
  ForegroundWatch(const ForegroundWatch&) = delete;
  ForegroundWatch& operator=(const ForegroundWatch&) = delete;

  // Starts the thread, which switches to the program in front now and then follows it.
  // Returns once the thread takes requests.
  void Start();
  // Any thread: the settings for all applications or the profiles changed; the thread puts
  // the set in force again.
  void Refresh();
  // MouseActivityListener, the raw-input thread: asks the thread to look at the foreground.
  void OnMouseActivity() override;
  // Ends and joins the thread. Safe to call twice.
  void Stop();

  // The cost of the last switch, from the event reaching the thread to the new set in force
  // (program lookup included), in microseconds; and how many switches there were.
  std::uint64_t LastSwitchMicros() const { return last_switch_us_.load(); }
  std::uint64_t Switches() const { return switches_.load(); }

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                               LONG child, DWORD thread, DWORD time_ms);
  void Run(HANDLE ready);
  void Switch();  // to the program of the window in front now
  void ShowInForce();
  // The program of a window seen in front lately, looked up only the first time: a window keeps
  // its process, and a process its program.
  const std::wstring& CachedProgramOf(HWND window, DWORD pid);

  ProfileSwitch& profiles_;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::atomic<std::uint64_t> last_switch_us_{0};
  std::atomic<std::uint64_t> switches_{0};
  std::atomic<bool> look_pending_{false};
  HWND in_force_window_ = nullptr;  // the watch's thread only
  std::wstring shown_;              // its text
  struct KnownWindow {
    HWND window = nullptr;
    DWORD pid = 0;
    std::wstring program;
  };
  std::array<KnownWindow, 16> known_{};  // the watch's thread only
  std::size_t next_known_ = 0;
  HWND front_window_ = nullptr;
  DWORD front_pid_ = 0;
};

}  // namespace qz::engine::win32
