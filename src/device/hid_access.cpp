/*
 * Default decoding: each byte, taken as unsigned, becomes the wide character of equal value.
 */
#include "device/hid_access.h"

namespace qz::device {

std::wstring HidAccess::decode_ansi(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace qz::device
