/*
 * Maps action codes to what they start: programs and shell targets through the Launcher, commands
 * on the foreground window through WindowQueries and WindowRequests, the program's tool windows
 * through UiRequests, and window switching through the WindowSwitcher. Perform runs on a press and
 * Release on the matching release; only the switching codes use both, starting a switch on press
 * and stopping it on release.
 */
#include "engine/commands.h"

#include "engine/win_codes.h"

namespace qz {
namespace {

// Given as parameters to RUNDLL32.EXE's full path; the mouse variant adds main.cpl for the
// system's mouse settings.
constexpr const wchar_t* kControlPanelParameters = L"  SHELL32.dll,Control_RunDLL";
constexpr const wchar_t* kMouseControlPanelParameters =
    L"  SHELL32.dll,Control_RunDLL main.cpl @0,0";

}  // namespace

void StartSystemProgram(Launcher& launcher, const wchar_t* name, const wchar_t* parameters) {
  const std::wstring directory = launcher.SystemDirectory();
  // The path is the directory, a backslash and the name, e.g. "<system dir>\calc.exe"; an empty
  // directory starts nothing.
  if (directory.empty()) return;
  const std::wstring path = directory + L"\\" + name;
  launcher.Start(nullptr, path.c_str(), parameters);
}

void CommandPerformer::Perform(ActionCode code) {
  const auto start = [this](const wchar_t* file) { launcher_.Start(nullptr, file, nullptr); };
  const auto start_system = [this](const wchar_t* name) {
    StartSystemProgram(launcher_, name, nullptr);
  };
  // Office programs start by bare name, then the property window is hidden even if the start did
  // nothing, since Start's result is not looked at.
  const auto start_office = [&](const wchar_t* file) {
    start(file);
    ui_.HidePropertyWindow();
  };
  const auto show_foreground = [this](int show_command) {
    const WindowId foreground = queries_.Foreground();
    if (foreground != kNoWindow) requests_.ShowAsync(foreground, show_command);
  };
  switch (code) {
    case action::kMyComputer:
      return start(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    case action::kDocuments:
      return start(L"::{450D8FBA-AD25-11D0-98A8-0800361B1103}");
    case action::kControlPanel:
      return StartSystemProgram(launcher_, L"RUNDLL32.EXE", kControlPanelParameters);
    case action::kCalculator:
      return start_system(L"calc.exe");
    case action::kMediaPlayer:
      return start(L"wmplayer.exe");
    case action::kNotepad:
      return start_system(L"notepad.exe");
    case action::kPaint:
      return start_system(L"mspaint.exe");
    case action::kBrowser:
      return launcher_.Start(L"open", L"http://", nullptr);
    case action::kMail:
      return launcher_.Start(L"open", L"mailto:", nullptr);
    case action::kMinimizeWindow:
      return show_foreground(win::kSwMinimize);
    case action::kMaximizeWindow:
      return show_foreground(win::kSwShowMaximized);
    case action::kCloseWindow: {
      const WindowId foreground = queries_.Foreground();
      // Only a visible foreground window is sent the close message, and it is posted so a hung
      // window cannot hold up the caller.
      if (foreground != kNoWindow && queries_.IsVisible(foreground)) {
        requests_.Post(foreground, win::kWmClose, 0, 0);
      }
      return;
    }
    case action::kNextWindow:
      return switcher_.Start(kSwitchForward);
    case action::kPrevWindow:
      return switcher_.Start(kSwitchBackward);
    case action::kCommandPrompt:
      return start_system(L"cmd.exe");
    case action::kMagnifier:
      return ui_.ToggleMagnifier();
    case action::kQuickOffice:
      return ui_.ToggleQuickOffice();
    case action::kWord:
      return start_office(L"WINWORD.exe");
    case action::kExcel:
      return start_office(L"EXCEL.exe");
    case action::kAccess:
    case action::kAccess2:
      return start_office(L"MSACCESS.exe");
    case action::kPowerPoint:
      return start_office(L"POWERPNT.exe");
    // Any other code does nothing.
    default:
      return;
  }
}

void CommandPerformer::Release(ActionCode code) {
  if (code == action::kNextWindow || code == action::kPrevWindow) switcher_.Stop();
}

void OpenMouseControlPanel(Launcher& launcher) {
  StartSystemProgram(launcher, L"RUNDLL32.EXE", kMouseControlPanelParameters);
}

}  // namespace qz
