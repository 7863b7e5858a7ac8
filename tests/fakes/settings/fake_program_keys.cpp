/*
 * Holds program keys as an ordered vector of name and value-map pairs, found through SameProgram
 * rather than by exact name, with last_ caching the index of the latest hit. The overriding writes
 * fail at once for names in failing_programs and otherwise go through the Put helpers, which
 * create a key when Find has none. Query copies a value's raw bytes into the caller's buffer and
 * tells apart data, missing and too long.
 */
#include "fakes/settings/fake_program_keys.h"

#include <algorithm>
#include <cstring>

namespace qz::fakes {

std::map<std::wstring, std::vector<std::uint8_t>>* FakeProgramKeys::Find(
    const std::wstring& program) {
  // The loader asks for one program's values in a row: look there first.
  if (last_ < keys.size() && SameProgram(keys[last_].first, program)) return &keys[last_].second;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (SameProgram(keys[i].first, program)) {  // the registry ignores case
      // Updated only on a scan hit; after a removal shifts the vector, the size and SameProgram
      // checks on the fast path keep a stale index from being used.
      last_ = i;
      return &keys[i].second;
    }
  }
  return nullptr;
}

void FakeProgramKeys::PutBytes(const std::wstring& program, const std::wstring& value,
                               std::vector<std::uint8_t> data) {
  auto* values = Find(program);
  if (values == nullptr) {
    // A new key keeps the caller's spelling, and the map pointer is taken from back() after the
    // push.
    keys.push_back({program, {}});
    values = &keys.back().second;
  }
  (*values)[value] = std::move(data);
}

void FakeProgramKeys::PutDword(const std::wstring& program, const std::wstring& value,
                               std::uint32_t v) {
  // Stored low byte first: 0x12345678 becomes 78 56 34 12.
  PutBytes(program, value,
           {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

std::vector<std::wstring> FakeProgramKeys::Programs() {
  std::vector<std::wstring> names;
  for (const auto& entry : keys) names.push_back(entry.first);
  return names;
}

ProgramKeys::Found FakeProgramKeys::Query(const std::wstring& program, const std::wstring& value,
                                          std::span<std::uint8_t> buffer) {
  auto* values = Find(program);
  if (values == nullptr) return Found::kMissing;
  const auto it = values->find(value);
  if (it == values->end()) return Found::kMissing;
  // A value longer than the buffer copies nothing; a shorter one fills only the front and leaves
  // the rest as it was.
  if (it->second.size() > buffer.size()) return Found::kTooLong;
  std::copy(it->second.begin(), it->second.end(), buffer.begin());
  return Found::kData;
}

bool FakeProgramKeys::CreateProgram(const std::wstring& program) {
  // failing_programs is matched by exact name, unlike Find, so the same name in another case is
  // not failed.
  if (failing_programs.contains(program)) return false;
  if (Find(program) == nullptr) keys.push_back({program, {}});
  return true;
}

bool FakeProgramKeys::SetDword(const std::wstring& program, const std::wstring& value,
                               std::uint32_t data) {
  if (failing_programs.contains(program)) return false;
  PutDword(program, value, data);
  return true;
}

bool FakeProgramKeys::DeleteValue(const std::wstring& program, const std::wstring& value) {
  if (failing_programs.contains(program)) return false;
  // Deleting from a missing program or a missing value still reports success.
  if (auto* values = Find(program)) values->erase(value);
  return true;
}

bool FakeProgramKeys::RemoveProgram(const std::wstring& program) {
  if (failing_programs.contains(program)) return false;
  // Removes every entry SameProgram matches, so more than one spelling may go at once.
  std::erase_if(keys, [&](const auto& entry) { return SameProgram(entry.first, program); });
  return true;
}

}  // namespace qz::fakes
