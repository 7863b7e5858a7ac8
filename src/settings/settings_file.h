// Every setting as a text file a person can read: written by "/export", read whole and checked
// by "/import".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/profiles.h"

namespace qz {

// The text, lines ending in CR LF:
//
//   QZ Mouse settings
//   version = 1
//
//   [All applications]
//   LB = 0, 0x0, 0x0         ; Left Button
//   ... one line per button: code (decimal), modifiers, key
//   [Program notepad.exe]
//   B4 = 1, 0x1, 0x2E        ; Ctrl-C
//   ... only the buttons the program overrides
//   [End]
//
// Text after ';' on a button line is a comment (the catalogue entry's name, when one matches).
std::wstring FormatSettingsText(const AllSettings& settings);

// The settings of a whole text, or why it is refused (a message naming the line). The text must
// have the heading and version, all six buttons for all applications, each button at most once
// per section, valid and distinct program names, numbers that fit, and the end line with nothing
// but blank lines after it: a file cut short or damaged anywhere is refused whole.
struct SettingsTextError {
  std::wstring message;
};
std::variant<AllSettings, SettingsTextError> ParseSettingsText(std::wstring_view text);

// The file's bytes: UTF-16 little-endian with its byte-order mark, one 16-bit unit per wchar_t
// (as Windows holds text); a wchar_t above 0xFFFF, where wchar_t is wider, becomes a surrogate
// pair.
std::vector<std::uint8_t> EncodeUtf16File(std::wstring_view text);
// Empty when the bytes are not UTF-16 LE text with its mark (no mark, odd length).
std::optional<std::wstring> DecodeUtf16File(std::span<const std::uint8_t> bytes);

}  // namespace qz
