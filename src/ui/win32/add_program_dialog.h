// The "Add program" dialog of the property window: the programs that have a window open now,
// a field for a program's file name and a Browse button for any program file.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/texts.h"
#include "winfx/dialog.h"

namespace qz::ui::win32 {

// A program with a window open: its file name and the window's title.
struct OpenProgram {
  std::wstring file_name;
  std::wstring title;
};

// The programs of the visible, titled top-level windows of other processes, one entry per
// program (its first window's title), in the order of the windows from front to back.
std::vector<OpenProgram> ProgramsWithOpenWindows();

class AddProgramDialog : public winfx::Dialog {
 public:
  AddProgramDialog(HWND owner, const std::array<std::wstring, kProfileLabelCount>& texts,
                   const std::wstring& ok, const std::wstring& cancel);

  // Runs the dialog; the chosen program's file name, or empty when cancelled.
  std::optional<std::wstring> Ask();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override;

 private:
  void Browse();

  const std::array<std::wstring, kProfileLabelCount>& texts_;
  std::wstring ok_;
  std::wstring cancel_;
  std::vector<OpenProgram> programs_;
  std::wstring chosen_;
};

}  // namespace qz::ui::win32
