#include "device/device_lock.h"

#include <string>

#include "device/hid_access.h"

namespace qz::device {

LinkShared& LinkShared::process() {
  static LinkShared* const shared = new LinkShared;
  return *shared;
}

std::wstring HidAccess::decode_ansi(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace qz::device
