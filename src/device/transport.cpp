#include "device/transport.h"

#include <array>
#include <memory>
#include <mutex>

namespace qz::device {

namespace {
bool ValidLength(int length) {
  return length >= 2 && length <= kMaxReportLength;
}
}  // namespace

bool Transport::poll_ready(HidDevice& handle, int length, int polls) {
  std::array<std::uint8_t, kMaxReportLength> scratch{};
  for (int poll = 0; poll < polls; ++poll) {
    if (poll > 0) clock_.sleep_ms(kPollIntervalMs);
    scratch[kReportIdByte] = 0;
    if (handle.get_feature(scratch.data(), length) && !(scratch[kCommandByte] & kBusyBit)) {
      return true;
    }
  }
  return false;
}

bool Transport::poll_reply(HidDevice& handle, std::uint8_t* reply, int length, int polls) {
  for (int poll = 0; poll < polls; ++poll) {
    if (poll > 0) clock_.sleep_ms(kPollIntervalMs);
    reply[kReportIdByte] = 0;
    // Only the ready bit counts: a reply that still shows busy as well is complete, and the
    // echoed command is not compared with the request.
    if (handle.get_feature(reply, length) && (reply[kCommandByte] & kReadyBit)) return true;
  }
  return false;
}

Result Transport::exchange_on_handle(HidDevice* handle, std::uint8_t* request, std::uint8_t* reply,
                                     int length, int delay_ms) {
  if (handle == nullptr || !ValidLength(length)) return kFailed;
  return exchange(*handle, request, reply, length, delay_ms, nullptr);
}

Result Transport::exchange_by_path(const std::wstring& path, std::uint8_t* request,
                                   std::uint8_t* reply, int length, int delay_ms) {
  std::unique_ptr<HidDevice> handle = hid_.open(path, HidOpenMode::kNoAccess);
  if (!handle) return kOpenFailed;
  if (!ValidLength(length)) return kFailed;
  HidDevice& device = *handle;
  return exchange(device, request, reply, length, delay_ms, &handle);
}

Result Transport::exchange(HidDevice& handle, std::uint8_t* request, std::uint8_t* reply,
                           int length, int delay_ms, std::unique_ptr<HidDevice>* owned) {
  std::lock_guard<DeviceLock> hold(lock_);
  if (!poll_ready(handle, length, kReadyPolls)) return kFailed;  // nothing was sent
  if (delay_ms > kGuardAboveDelayMs) clock_.sleep_ms(kGuardSleepMs);
  request[kReportIdByte] = 0;
  // A lost request is not seen here: it shows up as a reply that never becomes ready.
  handle.set_feature(request, length);
  if (delay_ms > 0) clock_.sleep_ms(delay_ms);
  if (!poll_reply(handle, reply, length, kReplyPolls)) return kFailed;
  reply[kCommandByte] &= kStatusMask;
  if (owned != nullptr) owned->reset();  // an opened path is closed before the guard sleep
  if (delay_ms > kGuardAboveDelayMs) clock_.sleep_ms(kGuardSleepMs);
  return kOk;
}

Result Transport::exchange_fixed_count(HidDevice* handle, std::uint8_t* request, int length) {
  // Without a kept handle there is nothing to poll: fail at once instead of polling a
  // handle that cannot answer.
  if (handle == nullptr || !ValidLength(length)) return kFailed;
  std::lock_guard<DeviceLock> hold(lock_);
  if (!poll_ready(*handle, length, kKeptPolls)) return kFailed;
  clock_.sleep_ms(kGuardSleepMs);
  request[kReportIdByte] = 0;
  handle->set_feature(request, length);
  clock_.sleep_ms(kKeptSettleMs);
  std::array<std::uint8_t, kMaxReportLength> scratch{};
  return poll_reply(*handle, scratch.data(), length, kKeptPolls) ? kOk : kFailed;
}

}  // namespace qz::device
