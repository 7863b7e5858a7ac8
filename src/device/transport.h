// Feature-report exchanges with the mouse: wait until the device is not busy, write the
// request, wait the command's delay, read the reply until the device marks it ready.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/device_lock.h"
#include "device/hid_access.h"

namespace qz::device {

inline constexpr int kReportIdByte = 0;
inline constexpr int kCommandByte = 1;
inline constexpr std::uint8_t kBusyBit = 0x80;
inline constexpr std::uint8_t kReadyBit = 0x40;
inline constexpr std::uint8_t kStatusMask = 0x3F;  // the echoed command under the two status bits

inline constexpr int kReadyPolls = 21;   // 20 sleeps
inline constexpr int kReplyPolls = 201;  // 200 sleeps
inline constexpr int kPollIntervalMs = 4;
inline constexpr int kGuardSleepMs = 1;       // before the set and after the reply ...
inline constexpr int kGuardAboveDelayMs = 4;  // ... only for delays above this
inline constexpr int kKeptPolls = 11;         // fixed-count exchange: both polls
inline constexpr int kKeptSettleMs = 100;     // fixed-count exchange: after the set
inline constexpr int kMaxReportLength = 200;  // size of the readiness-poll scratch buffer

// The result of every exchange and of the commands built on them, with its written values.
enum Result : int {
  kOk = 1,
  kFailed = 0,
  kOpenFailed = -1,  // the device path cannot be opened: nothing was sent
};

class Transport {
 public:
  Transport(HidAccess& hid, Clock& clock, DeviceLock& lock)
      : hid_(hid), clock_(clock), lock_(lock) {}

  // One exchange on an interface the caller has open; the handle stays open. 1 or 0.
  // `request` and `reply` may be the same buffer; each holds at least `length` bytes. On
  // success the reply's byte 1 has its two status bits cleared; on failure the reply holds
  // whatever the last read left in it.
  Result exchange_on_handle(HidDevice* handle, std::uint8_t* request, std::uint8_t* reply,
                            int length, int delay_ms);
  // Opens the interface for the one exchange. 1, 0, or -1 when the path cannot be opened
  // (then the lock is not taken and nothing is sent).
  Result exchange_by_path(const std::wstring& path, std::uint8_t* request, std::uint8_t* reply,
                          int length, int delay_ms);
  // The exchange on a kept handle: 11 polls each way, fixed sleeps, reply discarded. 1 or 0.
  Result exchange_fixed_count(HidDevice* handle, std::uint8_t* request, int length);

  HidAccess& hid() { return hid_; }
  Clock& clock() { return clock_; }
  DeviceLock& lock() { return lock_; }

 private:
  Result exchange(HidDevice& handle, std::uint8_t* request, std::uint8_t* reply, int length,
                  int delay_ms, std::unique_ptr<HidDevice>* owned);
  bool poll_ready(HidDevice& handle, int length, int polls);
  bool poll_reply(HidDevice& handle, std::uint8_t* reply, int length, int polls);

  HidAccess& hid_;
  Clock& clock_;
  DeviceLock& lock_;
};

}  // namespace qz::device
