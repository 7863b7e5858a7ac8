// The programs' keys in memory: values of any type and size, names of any kind, and failures
// on demand.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/profiles.h"

namespace qz::fakes {

class FakeProgramKeys : public ProgramKeys {
 public:
  // Program key name -> value name -> raw data. The map keeps the first of names that differ
  // only by case apart, as a damaged store might hold them.
  std::vector<std::pair<std::wstring, std::map<std::wstring, std::vector<std::uint8_t>>>> keys;
  std::set<std::wstring> failing_programs;  // every write to these fails

  void PutDword(const std::wstring& program, const std::wstring& value, std::uint32_t v);
  void PutBytes(const std::wstring& program, const std::wstring& value,
                std::vector<std::uint8_t> data);
  std::map<std::wstring, std::vector<std::uint8_t>>* Find(const std::wstring& program);

  std::vector<std::wstring> Programs() override;
  Found Query(const std::wstring& program, const std::wstring& value,
              std::span<std::uint8_t> buffer) override;
  bool CreateProgram(const std::wstring& program) override;
  bool SetDword(const std::wstring& program, const std::wstring& value,
                std::uint32_t data) override;
  bool DeleteValue(const std::wstring& program, const std::wstring& value) override;
  bool RemoveProgram(const std::wstring& program) override;

 private:
  std::size_t last_ = 0;
};

}  // namespace qz::fakes
