#include "device/gmlib.h"

#include <string>
#include <vector>

namespace qz::device {

gmlib::gmlib(HidAccess& hid, Clock& clock, WindowPoster& poster, const AssignmentSet& applied,
             LinkShared& shared)
    : transport_(hid, clock, shared.lock), shared_(shared), poster_(poster), applied_(applied) {}

// Handles are owned by the table (kept_handle_) or by the read using them; both close here
// or when that read ends. A reader thread must be stopped before its gmlib goes.
gmlib::~gmlib() = default;

std::wstring gmlib::device_name(int slot) const {
  if (!valid(slot)) return {};
  std::lock_guard<std::mutex> hold(table_mutex_);  // a refresh may be rewriting it
  return slots_[slot].device_name;
}

std::wstring gmlib::device_path(int slot) const {
  if (!valid(slot)) return {};
  std::lock_guard<std::mutex> hold(table_mutex_);
  return slots_[slot].device_path;
}

std::wstring gmlib::product(int slot) const {
  if (!valid(slot)) return {};
  std::lock_guard<std::mutex> hold(table_mutex_);
  return slots_[slot].product;
}

// Walks the present HID interfaces and hands each candidate (feature report length 9) to
// `handle_candidate`, open without read or write access, until it returns false. The
// handle is closed, its pending I/O cancelled, once the candidate has been handled.
template <typename Handler>
void gmlib::candidate_scan(Handler&& handle_candidate) {
  HidAccess& hid = transport_.hid();
  std::vector<std::wstring> paths;
  if (!hid.enumerate(&paths)) return;
  for (const std::wstring& path : paths) {
    std::unique_ptr<HidDevice> handle = hid.open(path, HidOpenMode::kNoAccess);
    if (!handle) continue;
    const std::optional<HidCaps> caps = handle->caps();
    if (!caps || caps->feature_length != kFeatureLength) continue;
    // Read like the attributes are, but never compared: the identity reply alone decides.
    handle->string_descriptor(HidString::kSerialNumber, 0, kScanStringBufferBytes);
    if (!handle_candidate(*handle, path, *caps)) break;
  }
}

void gmlib::clear_registration(int s) {
  slots_[s].present = 0;
  slots_[s].info_byte = 0;
  slots_[s].info_word = 0;
  slots_[s].aux_e = 0;
  slots_[s].aux_f = 0;
  slots_[s].feature_length = 0;
  slots_[s].feature_length_copy = 0;
  slots_[s].kept_handle.reset();
  std::lock_guard<std::mutex> hold(table_mutex_);
  slots_[s].device_name.clear();
  slots_[s].device_path.clear();
}

void gmlib::reset_slot(int s) {
  clear_registration(s);
  slots_[s].input_length = 0;
  slots_[s].device_number = kNoDeviceNumber;
  slots_[s].interface_input_length = 0;
  std::lock_guard<std::mutex> hold(table_mutex_);
  slots_[s].reader_path.clear();
  // A read in progress keeps its handle until it ends (it owns it); with the path emptied
  // the slot is not read again. info_tail, product and input_report keep their contents.
}

bool gmlib::register_candidate(HidDevice& handle, const std::wstring& path, const HidCaps& caps) {
  Request request{};
  Request reply{};
  const auto stamp = static_cast<std::uint32_t>(transport_.clock().unix_seconds());
  request[1] = 0;  // identity
  request[2] = 0;
  request[3] = static_cast<std::uint8_t>(stamp >> 24);  // most significant byte first
  request[4] = static_cast<std::uint8_t>(stamp >> 16);
  request[5] = static_cast<std::uint8_t>(stamp >> 8);
  request[6] = static_cast<std::uint8_t>(stamp);
  handle.string_descriptor(HidString::kIndexed, kIdentityStringIndex, kScanStringBufferBytes);
  if (transport_.exchange_on_handle(&handle, request.data(), reply.data(), kFeatureLength,
                                    kIdentifyDelayMs) != kOk ||
      reply[2] != kIdentityByte || reply[3] != kMarkerByte) {
    return false;
  }

  const int s = device_count_.load(std::memory_order_relaxed);
  slots_[s].info_byte = reply[4];
  slots_[s].info_word = reply[5] + 256 * reply[6];
  slots_[s].info_tail = reply[8];

  if (shared_.next_device_number < kFirstDeviceNumber) {
    shared_.next_device_number = kFirstDeviceNumber;
  }
  request[2] = 1;  // name; bytes 3 to 8 as sent with the identity request
  std::wstring name;
  // A failed name exchange leaves the name empty: its reply buffer holds no name then.
  if (transport_.exchange_on_handle(&handle, request.data(), reply.data(), kFeatureLength,
                                    kIdentifyDelayMs) == kOk) {
    std::string bytes;
    for (int i = 2; i <= 7 && reply[i] != 0; ++i) bytes.push_back(static_cast<char>(reply[i]));
    name = transport_.hid().decode_ansi(bytes);
  }

  const std::uint8_t number = shared_.next_device_number;
  slots_[s].device_number = number;
  request[2] = 2;  // device number; bytes 4 to 6 still hold the low three stamp bytes
  request[3] = number;
  transport_.exchange_on_handle(&handle, request.data(), reply.data(), kFeatureLength,
                                kIdentifyDelayMs);
  shared_.next_device_number = static_cast<std::uint8_t>((number + 1) % kDeviceNumberModulus);

  slots_[s].kept_handle.reset();
  slots_[s].feature_length = kFeatureLength;
  slots_[s].feature_length_copy = kFeatureLength;
  slots_[s].interface_input_length = caps.input_length;
  const std::wstring product_text =
      handle.string_descriptor(HidString::kProduct, 0, kScanStringBufferBytes).value_or(L"");
  {
    std::lock_guard<std::mutex> hold(table_mutex_);
    slots_[s].device_name = name;
    slots_[s].device_path = path;
    slots_[s].product = product_text;
  }
  slots_[s].present = 1;
  device_count_.store(s + 1, std::memory_order_release);
  return true;
}

int gmlib::refresh_devices() {
  std::lock_guard<DeviceLock> hold(shared_.lock);
  for (int s = 0; s < kSlots; ++s) reset_slot(s);
  reader_count_.store(0, std::memory_order_release);
  device_count_.store(0, std::memory_order_release);
  candidate_scan([this](HidDevice& handle, const std::wstring& path, const HidCaps& caps) {
    register_candidate(handle, path, caps);
    // The table has 20 slots: once it is full the scan ends, and the interfaces not yet
    // looked at are sent nothing.
    return device_count_.load(std::memory_order_relaxed) < kSlots;
  });
  return 0;
}

int gmlib::clear_devices() {
  std::lock_guard<DeviceLock> hold(shared_.lock);
  // The readers' members and the device numbers stay.
  for (int s = 0; s < kSlots; ++s) clear_registration(s);
  device_count_.store(0, std::memory_order_release);
  return 0;
}

int gmlib::scan_and_reset() {
  std::lock_guard<DeviceLock> hold(shared_.lock);
  candidate_scan([this](HidDevice& handle, const std::wstring&, const HidCaps&) {
    Request request{};  // identity without a time stamp
    Request reply{};
    const int result = transport_.exchange_on_handle(&handle, request.data(), reply.data(),
                                                     kFeatureLength, kResetIdentifyDelayMs);
    if (result != kOk || reply[2] != kIdentityByte || reply[3] != kMarkerByte) {
      // Report mode off, then no buttons handled by the host; written directly, unpolled.
      Request mode{};
      mode[1] = 7;
      mode[2] = 1;
      mode[3] = 0;
      handle.set_feature(mode.data(), kFeatureLength);
      transport_.clock().sleep_ms(kResetModeGapMs);
      Request mask{};
      mask[1] = 7;
      mask[2] = 2;
      mask[3] = 0;
      handle.set_feature(mask.data(), kFeatureLength);
    }
    return true;
  });
  return 0;
}

int gmlib::broadcast_feature(std::span<const std::uint8_t, kFeatureLength> report) {
  std::lock_guard<DeviceLock> hold(shared_.lock);
  candidate_scan([&report](HidDevice& handle, const std::wstring&, const HidCaps&) {
    handle.set_feature(report.data(), kFeatureLength);
    return true;
  });
  return 0;
}

}  // namespace qz::device
