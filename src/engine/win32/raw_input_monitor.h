// The raw-input monitor: a thread with a message-only window that receives the raw input of all
// mice and of the mouse's vendor collection, also in the background, and feeds it to the engine.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "engine/engine.h"

namespace qz::engine::win32 {

// The two raw-input registrations of `target` (the mouse's vendor collection and every mouse,
// both RIDEV_INPUTSINK), removed again before the window goes. On the target's thread.
class RawInputRegistrations {
 public:
  explicit RawInputRegistrations(HWND target);
  ~RawInputRegistrations();
  RawInputRegistrations(const RawInputRegistrations&) = delete;
  RawInputRegistrations& operator=(const RawInputRegistrations&) = delete;
  bool ok() const { return registered_; }

  // Whether the process holds both registrations for `target`.
  static bool InPlace(HWND target);
  // Registers again unless both are in place; true when they were not.
  bool Renew();

 private:
  HWND target_;
  bool registered_;
};

// Told of every button or wheel event of a mouse, on the monitor's thread, after the engine has
// taken it. Must not block.
class MouseActivityListener {
 public:
  virtual ~MouseActivityListener() = default;
  virtual void OnMouseActivity() = 0;
};

class RawInputMonitor {
 public:
  explicit RawInputMonitor(Engine& engine) : engine_(engine) {}
  ~RawInputMonitor() { Stop(); }
  RawInputMonitor(const RawInputMonitor&) = delete;
  RawInputMonitor& operator=(const RawInputMonitor&) = delete;

  // Starts the thread: a message-only window, both registrations with
  // RIDEV_INPUTSINK (a failure shows "error" and the thread runs on), then the message loop.
  void Start();
  // Ends the message loop and joins the thread; the window and its registrations go with it.
  void Stop();
  // Any thread: the monitor's thread renews the registrations that are missing (the system
  // can lose them over a sleep, a locked session or a change of display).
  void Recheck();

  // Any thread; null for none. The listener must outlive the monitor or the next call.
  void SetActivityListener(MouseActivityListener* listener) { listener_.store(listener); }

 private:
  void Run();
  void HandleRawInput(HRAWINPUT input);

  Engine& engine_;
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  std::atomic<HWND> window_{nullptr};  // while the message loop runs
  std::atomic<bool> stop_{false};
  std::atomic<MouseActivityListener*> listener_{nullptr};
};

}  // namespace qz::engine::win32
