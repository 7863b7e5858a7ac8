// language_sample OUTPUT: writes the sample language file shipped beside the program. It holds
// every key the program's language loader reads, each with the built-in English text it
// replaces, as UTF-16LE with a byte-order mark (the form the Windows profile reader takes
// Unicode text in). Built for the build machine and run by the build, so the sample always
// matches the program's own text tables.
#include <array>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/language.h"
#include "settings/texts.h"

namespace {

// Answers each lookup with a marker that names the lookup, so that the entry the loader
// stored it in tells which built-in text the key replaces.
class KeyRecorder final : public qz::ProfileReader {
 public:
  std::wstring Read(std::wstring_view section, std::wstring_view key,
                    std::wstring_view /*fallback*/) override {
    if (section != qz::kLanguageSection) section_mismatch_ = true;
    keys_.emplace_back(key);
    return Marker(keys_.size() - 1);
  }

  static std::wstring Marker(std::size_t lookup) { return L"\x1" + std::to_wstring(lookup); }

  const std::vector<std::wstring>& keys() const { return keys_; }
  bool section_mismatch() const { return section_mismatch_; }

 private:
  std::vector<std::wstring> keys_;
  bool section_mismatch_ = false;
};

// Pairs each recorded key with the default text of the entry its marker landed in.
template <std::size_t N>
void Collect(const std::array<std::wstring, N>& loaded, const std::array<std::wstring, N>& defaults,
             std::vector<const std::wstring*>& texts) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (loaded[i] == KeyRecorder::Marker(k)) texts[k] = &defaults[i];
    }
  }
}

// wchar_t is UTF-16 on Windows and UTF-32 elsewhere; the file is UTF-16LE either way.
void AppendUtf16Le(std::string& out, std::wstring_view text) {
  auto unit = [&out](unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  for (wchar_t c : text) {
    const auto code = static_cast<unsigned long>(c);
    if (code > 0xFFFF) {
      unit(static_cast<unsigned>(0xD800 + ((code - 0x10000) >> 10)));
      unit(static_cast<unsigned>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<unsigned>(code));
    }
  }
}

// The profile reader drops blanks around a text and one pair of enclosing quotes: such a text
// is written quoted so that it reads back unchanged.
std::wstring IniValue(const std::wstring& text) {
  const bool needs_quotes =
      !text.empty() && (std::iswspace(text.front()) || std::iswspace(text.back()) ||
                        text.front() == L'"' || text.front() == L'\'');
  return needs_quotes ? L"\"" + text + L"\"" : text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: language_sample OUTPUT\n";
    return 2;
  }

  KeyRecorder recorder;
  qz::TextTables loaded;
  qz::LoadLanguage(recorder, loaded);
  const qz::TextTables defaults;

  const std::vector<std::wstring>& keys = recorder.keys();
  std::vector<const std::wstring*> texts(keys.size(), nullptr);
  Collect(loaded.catalogue_names, defaults.catalogue_names, texts);
  Collect(loaded.tray_labels, defaults.tray_labels, texts);
  Collect(loaded.ui_labels, defaults.ui_labels, texts);
  Collect(loaded.profile_labels, defaults.profile_labels, texts);

  if (keys.empty() || recorder.section_mismatch()) {
    std::cerr << "language_sample: the loader read no keys, or read outside its section\n";
    return 1;
  }

  std::wstring content;
  content += L"; Language file of QZ Mouse. To use it, rename it to \"language.ini\" (in this\r\n";
  content += L"; folder) and replace the texts after the equals signs, then restart QZ Mouse.\r\n";
  content += L"; Keep this encoding (UTF-16). A key that is removed keeps its English text.\r\n";
  content += L"[";
  content += qz::kLanguageSection;
  content += L"]\r\n";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::wstring* text = texts[k];
    if (text == nullptr || text->find_first_of(L"\r\n") != std::wstring::npos) {
      std::wcerr << L"language_sample: no single-line built-in text for key " << keys[k] << L"\n";
      return 1;
    }
    content += keys[k] + L"=" + IniValue(*text) + L"\r\n";
  }

  std::string bytes;
  AppendUtf16Le(bytes, L"\xFEFF");
  AppendUtf16Le(bytes, content);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "language_sample: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
