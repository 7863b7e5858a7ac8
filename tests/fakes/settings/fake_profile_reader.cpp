/*
 * An in-memory table from section and key to text: each read returns the stored text, or the
 * caller's fallback when the pair is absent, and is logged with its arguments.
 */
#include "fakes/settings/fake_profile_reader.h"

namespace qz::fakes {

void FakeProfileReader::Set(std::wstring section, std::wstring key, std::wstring text) {
  entries_[{std::move(section), std::move(key)}] = std::move(text);
}

std::wstring FakeProfileReader::Read(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view fallback) {
  // Logged before the lookup, so hits and misses both appear, in call order.
  lookups_.push_back({std::wstring(section), std::wstring(key), std::wstring(fallback)});
  const auto it = entries_.find({std::wstring(section), std::wstring(key)});
  return it == entries_.end() ? std::wstring(fallback) : it->second;
}

}  // namespace qz::fakes
