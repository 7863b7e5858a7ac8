/*
 * Runs a thread that owns a message-only window, registers it for raw input of every mouse and of
 * one vendor collection, passes each WM_INPUT record to the engine, and then tells the activity
 * listener about mouse records that carry button or wheel flags. Run publishes the thread id
 * first, then builds the window and its registrations, and only then publishes the window handle
 * that Recheck posts to. Stop sets the stop flag, waits for the id, posts WM_QUIT to it and joins.
 */
#include "engine/win32/raw_input_monitor.h"

#include <cstring>

#include <cstdint>
#include <span>

#include "engine/raw_input.h"
#include "winfx/message_window.h"

namespace qz::engine::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"QZ Mouse raw input";
constexpr USHORT kVendorUsagePage = 0xFF12;
constexpr USHORT kVendorUsage = 1;
constexpr USHORT kGenericDesktopPage = 1;
constexpr USHORT kMouseUsage = 2;
constexpr UINT kRenewMessage = WM_APP + 1;  // on the monitor's own window

bool Register(HWND target) {
  RAWINPUTDEVICE devices[2] = {
      {kVendorUsagePage, kVendorUsage, RIDEV_INPUTSINK, target},
      {kGenericDesktopPage, kMouseUsage, RIDEV_INPUTSINK, target},
  };
  return ::RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE)) != FALSE;
}

}  // namespace

RawInputRegistrations::RawInputRegistrations(HWND target)
    : target_(target), registered_(Register(target)) {}

RawInputRegistrations::~RawInputRegistrations() {
  if (!registered_) return;
  // RIDEV_REMOVE entries must carry a null target; removal is skipped when registering failed.
  RAWINPUTDEVICE devices[2] = {
      {kVendorUsagePage, kVendorUsage, RIDEV_REMOVE, nullptr},
      {kGenericDesktopPage, kMouseUsage, RIDEV_REMOVE, nullptr},
  };
  ::RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
}

bool RawInputRegistrations::InPlace(HWND target) {
  RAWINPUTDEVICE devices[16];
  UINT count = 16;
  const UINT got = ::GetRegisteredRawInputDevices(devices, &count, sizeof(RAWINPUTDEVICE));
  // A failed query, for instance with more than 16 registrations, counts as not in place, so Renew
  // registers again.
  if (got == static_cast<UINT>(-1)) return false;
  bool vendor = false;
  bool mouse = false;
  for (UINT i = 0; i < got; ++i) {
    const RAWINPUTDEVICE& d = devices[i];
    if (d.hwndTarget != target || (d.dwFlags & RIDEV_INPUTSINK) == 0) continue;
    vendor = vendor || (d.usUsagePage == kVendorUsagePage && d.usUsage == kVendorUsage);
    mouse = mouse || (d.usUsagePage == kGenericDesktopPage && d.usUsage == kMouseUsage);
  }
  return vendor && mouse;
}

bool RawInputRegistrations::Renew() {
  if (InPlace(target_)) return false;
  // A failed re-registration keeps an earlier success, so the destructor still removes what was
  // registered.
  registered_ = Register(target_) || registered_;
  return true;
}

void RawInputMonitor::Recheck() {
  if (HWND window = window_.load(std::memory_order_acquire)) {
    ::PostMessageW(window, kRenewMessage, 0, 0);
  }
}

void RawInputMonitor::Start() {
  if (thread_.joinable()) return;
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
}

void RawInputMonitor::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  // The thread publishes its id once its message queue exists, first thing.
  while (thread_id_.load(std::memory_order_acquire) == 0) ::Sleep(1);
  ::PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
  thread_.join();
  // Cleared so that the Stop after a later Start waits for the new thread's id instead of using
  // the old one.
  thread_id_.store(0);
}

void RawInputMonitor::HandleRawInput(HRAWINPUT input) {
  UINT size = 0;
  // The first call, with no buffer, only reports the record's size; it returns 0 on success.
  if (::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return;
  if (size >= kMaxRawRecordSize) return;
  alignas(8) std::uint8_t buffer[kMaxRawRecordSize];
  const UINT read = ::GetRawInputData(input, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
  if (read != size) return;
  engine_.OnRawInputRecord(std::span<const std::uint8_t>(buffer, read));
  MouseActivityListener* listener = listener_.load(std::memory_order_acquire);
  // The vendor collection's records go to the engine only; button flags are read only from
  // full-sized mouse records.
  if (listener != nullptr && read >= raw_layout::kMouseRecordSize &&
      reinterpret_cast<const RAWINPUTHEADER*>(buffer)->dwType == RIM_TYPEMOUSE) {
    std::uint16_t button_flags = 0;
    std::memcpy(&button_flags, buffer + raw_layout::kMouseButtonFlags, sizeof button_flags);
    // Pure movement leaves the flags at 0, so only button and wheel events reach the listener.
    if (button_flags != 0) listener->OnMouseActivity();
  }
}

void RawInputMonitor::Run() {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
  thread_id_.store(::GetCurrentThreadId(), std::memory_order_release);
  RawInputRegistrations* registrations = nullptr;
  const winfx::MessageOnlyWindow window(
      kWindowClass, [this, &registrations](UINT message, WPARAM, LPARAM lp, LRESULT*) {
        if (message == kRenewMessage && registrations != nullptr) {
          registrations->Renew();
          return true;
        }
        if (message == WM_INPUT) HandleRawInput(reinterpret_cast<HRAWINPUT>(lp));
        return false;  // WM_INPUT goes on to DefWindowProcW, which frees the record
      });
  // Declared after the window so it is destroyed first, which removes the registrations while the
  // window still exists.
  RawInputRegistrations in_place(window.get());
  registrations = &in_place;
  // Published after the registrations exist, so a Recheck made before this point posts nothing.
  window_.store(window.get(), std::memory_order_release);
  if (!in_place.ok()) ::MessageBoxW(nullptr, L"error", nullptr, MB_OK);
  while (!stop_.load(std::memory_order_acquire)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // Stop's WM_QUIT makes GetMessageW return 0; an error (-1) also ends the loop.
    if (got == 0 || got == -1 || msg.message == WM_QUIT) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  window_.store(nullptr, std::memory_order_release);
}

}  // namespace qz::engine::win32
