// Arbitrary language files through the language loader, and arbitrary program paths through the
// search for the file.
//
// Input (FuzzedDataProvider): where an end marker "qzend" stands in the catalogue names before
// the load, then entries of the file (section, key and text: the keys mostly the loader's own
// and their neighbours, the texts up to 1200 characters, some of them the sentinel or close to
// it), then a program path.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fakes/settings/fake_profile_reader.h"
#include "fuzz_check.h"
#include "settings/catalogue.h"
#include "settings/language.h"
#include "settings/texts.h"

namespace {

using qz::kMaxLanguageText;
using qz::kNoTextSentinel;

std::wstring ConsumeWide(FuzzedDataProvider& in, std::size_t max_length) {
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, max_length);
  std::wstring text;
  for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    text.push_back(static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>()));
  }
  return text;
}

std::wstring ConsumeKey(FuzzedDataProvider& in) {
  static const wchar_t* const kStems[] = {L"func_str", L"tray_str", L"bt_str", L"pf_str"};
  const std::uint8_t kind = in.ConsumeIntegralInRange<std::uint8_t>(0, 4);
  if (kind == 4) return ConsumeWide(in, 12);
  return kStems[kind] + std::to_wstring(in.ConsumeIntegralInRange<int>(-1, 99));
}

std::wstring ConsumeText(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return std::wstring(kNoTextSentinel);
    case 1: {  // the sentinel with one character more, less or changed
      std::wstring text(kNoTextSentinel);
      const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
      const wchar_t c = static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>());
      switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          text[at] = c;
          break;
      }
      return text;
    }
    case 2: {  // long text around the cut: a run of one character after a free head
      std::wstring text = ConsumeWide(in, 16);
      const std::size_t run = in.ConsumeIntegralInRange<std::size_t>(0, 1200);
      text.append(run, static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>()));
      return text;
    }
    default:
      return ConsumeWide(in, 64);
  }
}

// The keys that the loader must ask for, in order, when the catalogue walk stops at `stop`.
std::vector<std::wstring> KeysAsked(int stop) {
  std::vector<std::wstring> keys;
  for (int n = 0; n < stop; ++n) keys.push_back(L"func_str" + std::to_wstring(n));
  for (int n = 0; n < qz::kTrayLabelCount; ++n) keys.push_back(L"tray_str" + std::to_wstring(n));
  for (int n = 0; n < qz::kUiLabelCount; ++n) keys.push_back(L"bt_str" + std::to_wstring(n));
  for (int n = 0; n < qz::kProfileLabelCount; ++n) keys.push_back(L"pf_str" + std::to_wstring(n));
  return keys;
}

using FileEntries = std::map<std::pair<std::wstring, std::wstring>, std::wstring>;

// A text after the load: unchanged when the file has no such key in "LANG" or answers with the
// sentinel, else the file's text cut to 999 characters.
std::wstring Loaded(const FileEntries& file, const std::wstring& key, const std::wstring& before) {
  const auto it = file.find({std::wstring(qz::kLanguageSection), key});
  if (it == file.end() || it->second == kNoTextSentinel) return before;
  return it->second.substr(0, kMaxLanguageText);
}

void CheckProgramPath(const std::wstring& program_path) {
  const std::wstring directory = qz::ProgramDirectory(program_path);
  const std::wstring used = program_path.substr(0, qz::kMaxProgramPath);
  const std::size_t slash = used.rfind(L'\\');
  QZ_FUZZ_CHECK(directory == (slash == std::wstring::npos ? used : used.substr(0, slash)),
                "the directory is the used path cut before its last backslash");
  QZ_FUZZ_CHECK(qz::LanguageFilePath(program_path) == directory + L"\\language.ini",
                "the file is language.ini in that directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  qz::TextTables texts;
  // An end marker placed early stops the catalogue walk there; -1 places none.
  const int marker = in.ConsumeIntegralInRange<int>(-1, qz::kCatalogueSize - 1);
  if (marker >= 0) {
    texts.catalogue_names[static_cast<std::size_t>(marker)] =
        in.ConsumeBool() ? std::wstring(qz::kEndMarkerName) : std::wstring(L"qzend ");
  }
  const qz::TextTables before = texts;
  int stop = qz::kCatalogueSize;
  for (int n = 0; n < qz::kCatalogueSize; ++n) {
    if (before.catalogue_names[static_cast<std::size_t>(n)] == qz::kEndMarkerName) {
      stop = n;
      break;
    }
  }

  qz::fakes::FakeProfileReader reader;
  FileEntries file;
  const int entries = in.ConsumeIntegralInRange<int>(0, 48);
  for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
    std::wstring section =
        in.ConsumeIntegralInRange<int>(0, 7) != 0 ? std::wstring(qz::kLanguageSection) : L"lang";
    std::wstring key = ConsumeKey(in);
    std::wstring text = ConsumeText(in);
    file[{section, key}] = text;
    reader.Set(std::move(section), std::move(key), std::move(text));
  }

  qz::LoadLanguage(reader, texts);

  // Exactly the loader's keys, in order, each in "LANG" with the sentinel as the fallback.
  const std::vector<std::wstring> keys = KeysAsked(stop);
  const auto& lookups = reader.lookups();
  QZ_FUZZ_CHECK(lookups.size() == keys.size(), "the loader asks for its keys and no others");
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    QZ_FUZZ_CHECK(lookups[i].key == keys[i], "the keys are asked for in order");
    QZ_FUZZ_CHECK(lookups[i].section == qz::kLanguageSection, "every key is read from LANG");
    QZ_FUZZ_CHECK(lookups[i].fallback == kNoTextSentinel,
                  "every lookup falls back to the sentinel");
  }

  for (int n = 0; n < qz::kCatalogueEntries; ++n) {
    const std::wstring& was = before.catalogue_names[static_cast<std::size_t>(n)];
    const std::wstring& now = texts.catalogue_names[static_cast<std::size_t>(n)];
    const std::wstring want = n < stop ? Loaded(file, L"func_str" + std::to_wstring(n), was) : was;
    QZ_FUZZ_CHECK(now == want, "a catalogue name is replaced by its key, cut to 999");
  }
  for (int n = 0; n < qz::kTrayLabelCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    QZ_FUZZ_CHECK(texts.tray_labels[i] ==
                      Loaded(file, L"tray_str" + std::to_wstring(n), before.tray_labels[i]),
                  "a tray label is replaced by its key, cut to 999");
  }
  for (int n = 0; n < qz::kUiLabelCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    QZ_FUZZ_CHECK(
        texts.ui_labels[i] == Loaded(file, L"bt_str" + std::to_wstring(n), before.ui_labels[i]),
        "a user-interface label is replaced by its key, cut to 999");
  }
  for (int n = 0; n < qz::kProfileLabelCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    QZ_FUZZ_CHECK(texts.profile_labels[i] ==
                      Loaded(file, L"pf_str" + std::to_wstring(n), before.profile_labels[i]),
                  "a profile text is replaced by its key, cut to 999");
  }

  // The window gets the loaded texts under its fixed ids.
  const qz::WindowTexts window = qz::TextsForWindow(texts);
  for (int n = 0; n < qz::kUiLabelCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    QZ_FUZZ_CHECK(window.button_captions[i].id == qz::kUiLabelControlIds[n] &&
                      window.button_captions[i].text == texts.ui_labels[i],
                  "button captions carry the user-interface labels");
  }
  for (int n = 0; n < qz::kTrayLabelCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    QZ_FUZZ_CHECK(window.tray_menu_items[i].id == qz::kTrayLabelCommandIds[n] &&
                      window.tray_menu_items[i].text == texts.tray_labels[i],
                  "tray menu items carry the tray labels");
  }
  QZ_FUZZ_CHECK(window.tray_default_command == qz::kTrayLabelCommandIds[0],
                "the first tray item stays the default");

  // Where the file is looked for, from a path of up to 600 characters with some backslashes.
  std::wstring path = ConsumeWide(in, 600);
  for (wchar_t& c : path) {
    if ((c & 0x0F) == 0x0C) c = L'\\';
  }
  CheckProgramPath(path);
  return 0;
}
