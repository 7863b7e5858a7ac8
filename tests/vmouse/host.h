// The virtual mouse from a test's side: its firmware (the portable simulated mouse, served to
// the driver over the wire) and the device itself (installed, unplugged, plugged again, and
// told to emit input reports through its control device).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <windows.h>

#include "fakes/device/sim_clock.h"
#include "fakes/device/sim_mouse.h"
#include "vmouse/wire.h"
#include "winfx/handles.h"

namespace qz::vmouse {

inline constexpr int kInputBytes = 32;
using InputReport = std::array<std::uint8_t, kInputBytes>;

// Answers the driver's questions with `mouse` from a thread of its own while it lives. Only one
// firmware serves at a time (the wire has fixed names).
class Firmware {
 public:
  explicit Firmware(fakes::SimMouse& mouse);
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  bool serving() const { return block_ != nullptr; }

 private:
  void serve();
  void answer();

  fakes::SimMouse& mouse_;
  winfx::UniqueHandle section_;
  winfx::UniqueHandle ask_;
  winfx::UniqueHandle done_;
  winfx::UniqueHandle stop_;
  winfx::UniqueMappedView view_;
  QzWireBlock* block_ = nullptr;  // the view, while the firmware serves
  std::thread thread_;
};

// A simulated mouse with the firmware serving it: what most tests want.
struct VirtualMouse {
  fakes::SimClock clock;
  fakes::SimMouse mouse{L"virtual", clock};
  Firmware firmware{mouse};
};

// Registers the root-enumerated device and installs `inf` (vmouse.inf beside vmouse.sys) on
// it; true once its HID interface is present (polled, at most `limit`).
bool install(const std::wstring& inf, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Unplugs it (DIF_REMOVE); true when a device was removed.
bool remove();
// The INF that plug() installs (install() remembers its own).
void set_inf(const std::wstring& inf);
// Plugs it in again after remove(); true once its HID interface is present again.
bool plug(std::chrono::milliseconds limit = std::chrono::seconds(10));
// The device path of its HID interface, empty while it is not present.
std::wstring path();
// Polls until the HID interface is present (true) or absent (false), at most `limit`.
bool wait_present(bool present, std::chrono::milliseconds limit);
// The device emits one input report (report id first). False when it is not there.
bool emit(const InputReport& report);
// The vendor report of a button state: 1, 18, 0, 4, mask.
InputReport buttons_report(std::uint8_t mask);

}  // namespace qz::vmouse
