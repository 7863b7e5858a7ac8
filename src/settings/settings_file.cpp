/*
 * Turns the whole settings, the all-applications assignments plus each program's overrides, into a
 * readable text and back, and packs that text as UTF-16 little-endian bytes with a byte-order
 * mark. FormatSettingsText writes fixed heading, version and section lines, using AppendButton for
 * each button line. ParseSettingsText walks the same lines through a stage machine and refuses the
 * whole text at the first fault, naming its line. Both sides share the three-number line format
 * and the slot prefixes. Writing runs Format then Encode; reading runs Decode then Parse.
 */
#include "settings/settings_file.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_set>

#include "settings/catalogue.h"
#include "settings/catalogue_match.h"

namespace qz {

namespace {

constexpr std::wstring_view kHeading = L"QZ Mouse settings";
constexpr std::wstring_view kVersionLine = L"version = 1";
constexpr std::wstring_view kAllSection = L"[All applications]";
constexpr std::wstring_view kProgramPrefix = L"[Program ";
constexpr std::wstring_view kEndLine = L"[End]";

// Copies each char into a wchar_t one by one, which keeps the text only for ASCII; it is used on
// slot prefixes and on snprintf output.
std::wstring Widen(const char* text) {
  std::wstring out;
  for (; *text != '\0'; ++text) out.push_back(wchar_t(*text));
  return out;
}

// Upper-case hex with a 0x prefix and no padding: 0 gives "0x0" and 46 gives "0x2E". ParseNumber
// reads this form back.
std::wstring Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return Widen(buf);
}

void AppendButton(std::wstring& out, int slot, const ButtonAssignment& a) {
  std::wstring line = Widen(kSlotPrefixes[slot]) + L" = " + std::to_wstring(a.code) + L", " +
                      Hex(a.combo.modifiers) + L", " + Hex(a.combo.key);
  for (int index = 0; index < kCatalogueSize; ++index) {
    if (EntryMatches(slot, index, a)) {
      // Pads to 28 characters so the comments line up: "LB = 0, 0x0, 0x0" (16 characters) gets 12
      // spaces before " ; ". A longer line is never cut, only followed by the comment.
      line.resize(std::max<std::size_t>(line.size(), 28), L' ');
      line += L" ; ";
      line += kCatalogue[index].default_name;
      break;
    }
  }
  out += line + L"\r\n";
}

// Strips spaces and tabs at both ends and CRs at the end, so CR LF lines split at LF keep no CR.
std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// A number written in decimal (with an optional minus sign when `is_signed`) or as 0x hex.
std::optional<std::uint32_t> ParseNumber(std::wstring_view text, bool is_signed) {
  // Any character above 0x7F refuses the number, since from_chars works on the narrow copy.
  // from_chars takes no leading '+', and the r.ptr != last checks refuse trailing characters, so
  // "12x" fails.
  text = Trim(text);
  std::string ascii;
  for (wchar_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(char(c));
  }
  if (ascii.empty()) return std::nullopt;
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  // The 0x branch needs a digit after the prefix: "0x" alone reaches the decimal parse and fails
  // on the x. Hex is unsigned in either mode, so for the code "0xFFFFFFFF" and "-1" both give
  // 0xFFFFFFFF.
  if (ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X')) {
    std::uint32_t v = 0;
    const auto r = std::from_chars(first + 2, last, v, 16);
    if (r.ec != std::errc{} || r.ptr != last) return std::nullopt;
    return v;
  }
  if (is_signed) {
    std::int32_t v = 0;
    const auto r = std::from_chars(first, last, v, 10);
    if (r.ec != std::errc{} || r.ptr != last) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  std::uint32_t v = 0;
  const auto r = std::from_chars(first, last, v, 10);
  if (r.ec != std::errc{} || r.ptr != last) return std::nullopt;
  return v;
}

// The prefix must match exactly, case included; -1 when no slot has it.
int SlotOfPrefix(std::wstring_view prefix) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (prefix == Widen(kSlotPrefixes[slot])) return slot;
  }
  return -1;
}

SettingsTextError LineError(std::size_t line, const std::wstring& why) {
  return {L"line " + std::to_wstring(line) + L": " + why};
}

}  // namespace

// The all-applications section lists every slot. A program's section lists only its set overrides,
// so a program with none still gets its header line. Programs come out in vector order.
std::wstring FormatSettingsText(const AllSettings& settings) {
  std::wstring out;
  out += std::wstring(kHeading) + L"\r\n" + std::wstring(kVersionLine) + L"\r\n\r\n";
  out += std::wstring(kAllSection) + L"\r\n";
  for (int slot = 0; slot < kSlotCount; ++slot) AppendButton(out, slot, settings.all[slot]);
  for (const ProgramProfile& p : settings.programs) {
    out += L"\r\n" + std::wstring(kProgramPrefix) + p.name + L"]\r\n";
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (p.overrides[slot]) AppendButton(out, slot, *p.overrides[slot]);
    }
  }
  out += L"\r\n" + std::wstring(kEndLine) + L"\r\n";
  return out;
}

std::variant<AllSettings, SettingsTextError> ParseSettingsText(std::wstring_view text) {
  AllSettings result;
  enum class Stage { kHeading, kVersion, kBeforeAll, kSection, kEnded } stage = Stage::kHeading;
  std::array<bool, kSlotCount> all_seen{};
  std::array<bool, kSlotCount> seen{};
  ProgramProfile* program = nullptr;  // the section being read; null for all applications
  std::unordered_set<std::wstring> names;
  std::size_t line_number = 0;

  // The loop runs while text is left or [End] is unread: after [End] only blank lines may remain,
  // and running out of text earlier is refused.
  while (!text.empty() || stage != Stage::kEnded) {
    if (text.empty()) {
      return SettingsTextError{L"the file ends before its end line \"[End]\": it is incomplete"};
    }
    const std::size_t nl = text.find(L'\n');
    std::wstring_view raw = text.substr(0, nl);
    text = nl == std::wstring_view::npos ? std::wstring_view{} : text.substr(nl + 1);
    ++line_number;
    const std::wstring_view line = Trim(raw);
    if (line.empty()) continue;
    if (line.find(L'\0') != std::wstring_view::npos) {
      return LineError(line_number, L"the line holds a NUL character");
    }
    switch (stage) {
      case Stage::kHeading:
        if (line != kHeading)
          return LineError(line_number, L"this is not a QZ Mouse settings file");
        stage = Stage::kVersion;
        continue;
      case Stage::kVersion:
        if (line != kVersionLine) {
          return LineError(line_number, L"expected \"version = 1\"; this version is not known");
        }
        stage = Stage::kBeforeAll;
        continue;
      case Stage::kBeforeAll:
        if (line != kAllSection) {
          return LineError(line_number, L"expected \"[All applications]\"");
        }
        stage = Stage::kSection;
        continue;
      case Stage::kEnded:
        return LineError(line_number, L"text after the end line \"[End]\"");
      case Stage::kSection:
        break;
    }
    // Section lines take no ';' comment, since only button lines strip one, so "[End] ; x" is an
    // unknown section.
    if (line.front() == L'[') {
      // This check runs on whatever bracket line first leaves the all-applications section. Once
      // program is set it never returns to null, so a second [All applications] is refused as an
      // unknown section.
      if (program == nullptr) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
          if (!all_seen[slot]) {
            return LineError(line_number, L"button " + Widen(kSlotPrefixes[slot]) +
                                              L" is missing from [All applications]");
          }
        }
      }
      if (line == kEndLine) {
        stage = Stage::kEnded;
        continue;
      }
      if (!line.starts_with(kProgramPrefix) || line.back() != L']') {
        return LineError(line_number, L"unknown section " + std::wstring(line));
      }
      const std::wstring_view name =
          line.substr(kProgramPrefix.size(), line.size() - kProgramPrefix.size() - 1);
      if (!IsValidProgramName(name)) {
        return LineError(line_number,
                         L"\"" + std::wstring(name) + L"\" is not a program file name");
      }
      // Duplicates are compared after FoldProgramName, so two names that fold alike count as one
      // program listed twice.
      if (!names.insert(FoldProgramName(name)).second) {
        return LineError(line_number, L"program " + std::wstring(name) + L" is listed twice");
      }
      result.programs.push_back({std::wstring(name), {}});
      // push_back may move earlier profiles, so only the newest one is pointed at, taken after the
      // push.
      program = &result.programs.back();
      seen = {};
      continue;
    }
    // A button line: PREFIX = code, modifiers, key [; comment]
    const std::wstring_view body = Trim(line.substr(0, line.find(L';')));
    const std::size_t eq = body.find(L'=');
    if (eq == std::wstring_view::npos) return LineError(line_number, L"expected \"BUTTON = ...\"");
    const int slot = SlotOfPrefix(Trim(body.substr(0, eq)));
    if (slot < 0) {
      return LineError(line_number,
                       L"unknown button \"" + std::wstring(Trim(body.substr(0, eq))) + L"\"");
    }
    std::array<bool, kSlotCount>& slot_seen = program == nullptr ? all_seen : seen;
    if (slot_seen[slot]) {
      return LineError(line_number, L"button " + Widen(kSlotPrefixes[slot]) + L" given twice");
    }
    slot_seen[slot] = true;
    std::wstring_view rest = body.substr(eq + 1);
    std::uint32_t values[3] = {};
    for (int f = 0; f < 3; ++f) {
      const std::size_t comma = rest.find(L',');
      // Exactly two commas: fields 0 and 1 must end at a comma and field 2 must not. This refuses
      // "1, 0x1" and "1, 2, 3, 4", while "1, 0x1, 0x2E" gives 1, 1 and 46.
      if ((f < 2) != (comma != std::wstring_view::npos)) {
        return LineError(line_number, L"expected three numbers: code, modifiers, key");
      }
      // Only the code, field 0, may be a negative decimal.
      const auto v = ParseNumber(rest.substr(0, comma), f == 0);
      if (!v) return LineError(line_number, L"a number is missing, malformed or too large");
      values[f] = *v;
      rest = comma == std::wstring_view::npos ? std::wstring_view{} : rest.substr(comma + 1);
    }
    const ButtonAssignment a{static_cast<ActionCode>(values[0]), {values[1], values[2]}};
    if (program == nullptr) {
      result.all[slot] = a;
    } else {
      program->overrides[slot] = a;
    }
  }
  return result;
}

std::vector<std::uint8_t> EncodeUtf16File(std::wstring_view text) {
  // Each unit goes low byte first after the FF FE mark. U+1F600 becomes 0xD83D then 0xDE00: 0xF600
  // after subtracting 0x10000, split into 0x3D high and 0x200 low.
  std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
  auto put = [&bytes](std::uint32_t unit) {
    bytes.push_back(std::uint8_t(unit & 0xFF));
    bytes.push_back(std::uint8_t(unit >> 8));
  };
  for (wchar_t c : text) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u > 0xFFFF) {
      put(0xD800 + ((u - 0x10000) >> 10));
      put(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      put(u);
    }
  }
  return bytes;
}

std::optional<std::wstring> DecodeUtf16File(std::span<const std::uint8_t> bytes) {
  // Two bytes of mark alone give an empty text rather than nullopt.
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
    return std::nullopt;
  }
  std::wstring text;
  text.reserve(bytes.size() / 2 - 1);
  // Each pair is read low byte first and kept as one wchar_t. The mark is dropped and surrogate
  // pairs are not joined.
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    text.push_back(wchar_t(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

}  // namespace qz
