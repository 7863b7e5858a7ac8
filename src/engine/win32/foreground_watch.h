// Following the program in front: a system foreground event, on a thread of its own, switches
// the set in force.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/profile_switch.h"

namespace qz::engine::win32 {

// The file name of the program that owns `window` ("notepad.exe"); empty when it cannot be
// found out.
std::wstring ProgramOfWindow(HWND window);

// A thread that listens for EVENT_SYSTEM_FOREGROUND (out of context: the system calls back on
// this thread, which only waits for messages; nothing polls) and tells the switch the program
// that came to the front. The program lookup runs here, never on the hook's thread. It is the
// switch's only writer once started.
class ForegroundWatch {
 public:
  explicit ForegroundWatch(ProfileSwitch& profiles) : profiles_(profiles) {}
  ~ForegroundWatch() { Stop(); }
  ForegroundWatch(const ForegroundWatch&) = delete;
  ForegroundWatch& operator=(const ForegroundWatch&) = delete;

  // Starts the thread, which switches to the program in front now and then follows it.
  // Returns once the thread takes requests.
  void Start();
  // Any thread: the settings for all applications or the profiles changed; the thread puts
  // the set in force again.
  void Refresh();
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
  void Switch(HWND window);

  ProfileSwitch& profiles_;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::atomic<std::uint64_t> last_switch_us_{0};
  std::atomic<std::uint64_t> switches_{0};
};

}  // namespace qz::engine::win32
