/*
 * Implements the "Add program" dialog and the scan of open windows that feeds it. OnInitDialog
 * fills the list from ProgramsWithOpenWindows and keeps the result in programs_. Choosing an
 * entry, or browsing for an .exe, writes a file name into the name field. OnOK trims and validates
 * that field, then stores the name in chosen_ before ending the dialog, and Ask returns it only
 * when the dialog ended with IDOK.
 */
#include "ui/win32/add_program_dialog.h"

#include <commdlg.h>

#include "engine/win32/foreground_watch.h"
#include "program/resource.h"
#include "settings/profiles.h"

namespace qz::ui::win32 {
namespace {

std::wstring TextOf(HWND window) {
  // One extra character leaves room for the terminator; the string is then cut to the count
  // actually copied, which is 0 on failure.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto& found = *reinterpret_cast<std::vector<OpenProgram>*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  // This skips windows of this process, invisible windows, owned windows and tool windows, so only
  // ordinary top-level windows of other programs are listed.
  if (pid == ::GetCurrentProcessId() || !::IsWindowVisible(window) ||
      ::GetWindow(window, GW_OWNER) != nullptr ||
      (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0)
    return TRUE;
  std::wstring title = TextOf(window);
  if (title.empty()) return TRUE;
  std::wstring name = engine::win32::ProgramOfWindow(window);
  if (!IsValidProgramName(name)) return TRUE;
  // The first window found for a program wins; later windows of the same program are skipped.
  // Every path returns TRUE, so the enumeration always runs to the end.
  for (const OpenProgram& p : found) {
    if (SameProgram(p.file_name, name)) return TRUE;
  }
  found.push_back({std::move(name), std::move(title)});
  return TRUE;
}

}  // namespace

std::vector<OpenProgram> ProgramsWithOpenWindows() {
  std::vector<OpenProgram> found;
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

AddProgramDialog::AddProgramDialog(HWND owner,
                                   const std::array<std::wstring, kProfileLabelCount>& texts,
                                   const std::wstring& ok, const std::wstring& cancel)
    : Dialog(IDD_ADD_PROGRAM, owner), texts_(texts), ok_(ok), cancel_(cancel) {}

std::optional<std::wstring> AddProgramDialog::Ask() {
  // Any result other than IDOK, cancel included, gives nullopt.
  if (DoModal() != IDOK) return std::nullopt;
  return chosen_;
}

BOOL AddProgramDialog::OnInitDialog() {
  HWND dialog = hwnd();
  std::wstring caption = texts_[profile_text::kAddProgram];
  // The list entry's ellipsis says that a dialog follows; the dialog's own caption has none.
  while (!caption.empty() && (caption.back() == L'\u2026' || caption.back() == L'.'))
    caption.pop_back();
  ::SetWindowTextW(dialog, caption.c_str());
  ::SetDlgItemTextW(dialog, IDC_OPEN_PROGRAMS_LABEL, texts_[profile_text::kOpenWindows].c_str());
  ::SetDlgItemTextW(dialog, IDC_PROGRAM_NAME_LABEL, texts_[profile_text::kFileName].c_str());
  ::SetDlgItemTextW(dialog, IDC_BROWSE, texts_[profile_text::kBrowse].c_str());
  ::SetDlgItemTextW(dialog, IDOK, ok_.c_str());
  ::SetDlgItemTextW(dialog, IDCANCEL, cancel_.c_str());
  ::SendDlgItemMessageW(dialog, IDC_PROGRAM_NAME, EM_LIMITTEXT, kMaxProgramNameLength, 0);

  // The file name, a tab, and the window's title.
  const int tab_stop = 80;  // dialog units
  ::SendDlgItemMessageW(dialog, IDC_OPEN_PROGRAMS, LB_SETTABSTOPS, 1,
                        reinterpret_cast<LPARAM>(&tab_stop));
  // The list's entry index is used directly as an index into programs_, so entries must stay in
  // the order they were added.
  programs_ = ProgramsWithOpenWindows();
  for (const OpenProgram& p : programs_) {
    const std::wstring line = p.file_name + L"\t" + p.title;
    ::SendDlgItemMessageW(dialog, IDC_OPEN_PROGRAMS, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(line.c_str()));
  }
  // Returning TRUE lets the system give the default control the focus.
  return TRUE;
}

bool AddProgramDialog::OnCommand(int id, int code, HWND control) {
  if (id == IDC_OPEN_PROGRAMS && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    const auto sel = static_cast<int>(::SendMessageW(control, LB_GETCURSEL, 0, 0));
    if (sel >= 0 && sel < static_cast<int>(programs_.size())) {
      ::SetDlgItemTextW(hwnd(), IDC_PROGRAM_NAME, programs_[sel].file_name.c_str());
      // A double-click fills the field and then confirms at once through the same validation as
      // the OK button.
      if (code == LBN_DBLCLK) OnOK();
    }
    return true;
  }
  if (id == IDC_BROWSE && code == BN_CLICKED) {
    Browse();
    return true;
  }
  return Dialog::OnCommand(id, code, control);
}

void AddProgramDialog::Browse() {
  wchar_t path[MAX_PATH * 4] = L"";
  // "Programs (*.exe)", its pattern, and the end of the list.
  std::wstring filter = texts_[profile_text::kProgramFiles] + L" (*.exe)";
  // The filter is a list of NUL-separated pairs ended by an empty string. std::wstring supplies
  // only one trailing NUL, so the separators and the extra end NUL are pushed explicitly.
  filter.push_back(L'\0');
  filter += L"*.exe";
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = path;
  // nMaxFile counts characters and matches the buffer.
  ofn.nMaxFile = MAX_PATH * 4;
  ofn.lpstrDefExt = L"exe";
  // OFN_NOCHANGEDIR keeps the process's current directory unchanged after browsing.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancelling the file dialog, or any failure, leaves the field untouched.
  if (!::GetOpenFileNameW(&ofn)) return;
  const std::wstring name(ProgramFileName(path));
  ::SetDlgItemTextW(hwnd(), IDC_PROGRAM_NAME, name.c_str());
}

void AddProgramDialog::OnOK() {
  // A path is taken by its file name; a name no program file can have keeps the dialog open.
  const std::wstring text = TextOf(Item(IDC_PROGRAM_NAME));
  // Only the file-name part of a typed path is kept, then spaces are trimmed from both ends; for
  // example, " C:\\Tools\\app.exe " gives "app.exe".
  std::wstring name(ProgramFileName(text));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  while (!name.empty() && name.front() == L' ') name.erase(name.begin());
  if (!IsValidProgramName(name)) {
    ::MessageBeep(MB_ICONWARNING);
    ::SetFocus(Item(IDC_PROGRAM_NAME));
    return;
  }
  // chosen_ must be set before EndDialog, because Ask reads it once DoModal returns.
  chosen_ = std::move(name);
  EndDialog(IDOK);
}

}  // namespace qz::ui::win32
