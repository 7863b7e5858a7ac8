// An in-memory settings key: values of any type and size, a key that is missing or cannot be
// opened, and writes that fail on demand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/store.h"

namespace qz::fakes {

// Registry value types, as numbers.
inline constexpr std::uint32_t kTypeString = 1;
inline constexpr std::uint32_t kTypeBinary = 3;
inline constexpr std::uint32_t kTypeDword = 4;
inline constexpr std::uint32_t kTypeDwordBigEndian = 5;
inline constexpr std::uint32_t kTypeQword = 11;

class FakeSettingsKey : public SettingsKey {
 public:
  struct Value {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };

  // Faults.
  bool exists = true;                     // false: Open() fails and writes create nothing
  bool open_denied = false;               // the key exists but cannot be opened for writing
  bool all_writes_fail = false;           // Open() succeeds, every SetDword fails
  std::set<std::wstring> failing_writes;  // SetDword fails for these names

  std::map<std::wstring, Value> values;

  void PutDword(const std::wstring& name, std::uint32_t v);
  void PutString(const std::wstring& name, const std::wstring& text);  // UTF-16LE with its NUL
  void PutBytes(const std::wstring& name, std::uint32_t type, std::vector<std::uint8_t> data);
  void PutQword(const std::wstring& name, std::uint64_t v);
  // The value as stored by SetDword; empty when missing or not a 4-byte DWORD.
  std::optional<std::uint32_t> Dword(const std::wstring& name) const;

  bool Open() override;
  bool Query(const std::wstring& name, std::span<std::uint8_t> buffer) override;
  bool SetDword(const std::wstring& name, std::uint32_t value) override;
  void Close() override;

  // What the code under test did.
  int opens = 0;  // successful
  int closes = 0;
  int misuses = 0;  // a query or write while the key was not open, or a close without an open
  std::vector<std::wstring> writes;  // names of attempted writes, in order

 private:
  bool open_ = false;
};

}  // namespace qz::fakes
