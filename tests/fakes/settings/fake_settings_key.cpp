/*
 * A settings key in memory: values are typed byte vectors, an open state must bracket queries and
 * writes, and counters record what the code under test did. Open fails when the key is missing or
 * denied; Query and SetDword succeed only while open, and each out-of-order call adds to misuses
 * rather than stopping the test. The Put helpers write values directly, with no open needed, and
 * Dword reads back only a 4-byte DWORD.
 */
#include "fakes/settings/fake_settings_key.h"

#include <algorithm>
#include <utility>

namespace qz::fakes {

void FakeSettingsKey::PutDword(const std::wstring& name, std::uint32_t v) {
  PutBytes(name, kTypeDword,
           {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

void FakeSettingsKey::PutString(const std::wstring& name, const std::wstring& text) {
  std::vector<std::uint8_t> data;
  for (wchar_t c : text) {
    // Each character becomes two bytes, low first, with any bits above 16 dropped; the two zero
    // bytes added after the loop are the NUL.
    data.push_back(std::uint8_t(c));
    data.push_back(std::uint8_t(std::uint32_t(c) >> 8));
  }
  data.insert(data.end(), {0, 0});
  PutBytes(name, kTypeString, std::move(data));
}

void FakeSettingsKey::PutBytes(const std::wstring& name, std::uint32_t type,
                               std::vector<std::uint8_t> data) {
  values[name] = Value{type, std::move(data)};
}

void FakeSettingsKey::PutQword(const std::wstring& name, std::uint64_t v) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 8; ++i) data.push_back(std::uint8_t(v >> (8 * i)));
  PutBytes(name, kTypeQword, std::move(data));
}

std::optional<std::uint32_t> FakeSettingsKey::Dword(const std::wstring& name) const {
  const auto it = values.find(name);
  if (it == values.end() || it->second.type != kTypeDword || it->second.data.size() != 4) {
    return std::nullopt;
  }
  const auto& d = it->second.data;
  return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
         std::uint32_t(d[3]) << 24;
}

bool FakeSettingsKey::Open() {
  // A second Open is counted as a misuse but still succeeds, and opens counts it again.
  if (open_) ++misuses;  // opened twice without a close
  if (!exists || open_denied) return false;
  open_ = true;
  ++opens;
  return true;
}

bool FakeSettingsKey::Query(const std::wstring& name, std::span<std::uint8_t> buffer) {
  if (!open_) {
    ++misuses;
    return false;
  }
  const auto it = values.find(name);
  // A value larger than the buffer fails and copies nothing; the stored type is not checked, only
  // the size.
  if (it == values.end() || it->second.data.size() > buffer.size()) return false;
  std::copy(it->second.data.begin(), it->second.data.end(), buffer.begin());
  return true;
}

bool FakeSettingsKey::SetDword(const std::wstring& name, std::uint32_t value) {
  // Recorded before any check, so writes also lists failed and misused attempts.
  writes.push_back(name);
  if (!open_) {
    ++misuses;
    return false;
  }
  // A failing write leaves any stored value as it was.
  if (all_writes_fail || failing_writes.count(name) != 0) return false;
  PutDword(name, value);
  return true;
}

void FakeSettingsKey::Close() {
  // A close without an open is counted as a misuse, yet closes still counts it.
  if (!open_) ++misuses;
  open_ = false;
  ++closes;
}

}  // namespace qz::fakes
