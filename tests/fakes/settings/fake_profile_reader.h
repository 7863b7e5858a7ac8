// An in-memory INI file for the language loader.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/language.h"

namespace qz::fakes {

class FakeProfileReader : public ProfileReader {
 public:
  // A later Set for the same section and key replaces the text; matching is exact, case included.
  void Set(std::wstring section, std::wstring key, std::wstring text);

  std::wstring Read(std::wstring_view section, std::wstring_view key,
                    std::wstring_view fallback) override;

  struct Lookup {
    std::wstring section, key, fallback;
  };
  // One entry per Read call in call order, so a test can check which keys were asked and with
  // which fallback.
  const std::vector<Lookup>& lookups() const { return lookups_; }

 private:
  std::map<std::pair<std::wstring, std::wstring>, std::wstring> entries_;
  std::vector<Lookup> lookups_;
};

}  // namespace qz::fakes
