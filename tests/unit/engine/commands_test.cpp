/*
 * Tests CommandPerformer, which turns action codes into program launches, window operations on the
 * foreground window, requests to the window thread, and window switching. Recording fakes stand in
 * for the launcher, desktop, UI and key sink, so each test reads back exactly what a code caused.
 * Perform acts on a press. Release matters for window switching, where it sets the switcher's stop
 * flag. Codes without an action and a launcher without a system directory cause nothing.
 */
#include "engine/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"

namespace qz {
namespace {

using Launch = fakes::RecordingLauncher::Launch;
using Strings = std::vector<std::string>;

class CommandsTest : public ::testing::Test {
 protected:
  // A Notepad window is made the foreground so that the window commands have a target.
  CommandsTest() { desktop.foreground = desktop.Add(L"Notepad"); }
  fakes::RecordingLauncher launcher;
  fakes::FakeDesktop desktop;
  fakes::RecordingUi ui;
  fakes::RecordingSink sink;
  fakes::FakeSleeper sleeper;
  LocalSignal wake;
  WindowSwitcher switcher{sink, sleeper, wake};
  CommandPerformer commands{launcher, desktop, desktop, ui, switcher};
};

TEST_F(CommandsTest, LaunchersStartTheirFilesWithTheirVerbsAndParameters) {
  struct Row {
    ActionCode code;
    Launch launch;
    Strings ui;
  };
  // Each row is one code's single expected launch (verb, file, parameters) and any window-thread
  // requests it makes.
  const Row rows[] = {
      {20, {L"", L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L""}, {}},
      {21, {L"", L"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", L""}, {}},
      {22, {L"", L"C:\\Windows\\system32\\RUNDLL32.EXE", L"  SHELL32.dll,Control_RunDLL"}, {}},
      {23, {L"", L"C:\\Windows\\system32\\calc.exe", L""}, {}},
      {24, {L"", L"wmplayer.exe", L""}, {}},
      {25, {L"", L"C:\\Windows\\system32\\notepad.exe", L""}, {}},
      {26, {L"", L"C:\\Windows\\system32\\mspaint.exe", L""}, {}},
      {27, {L"open", L"http://", L""}, {}},
      {28, {L"open", L"mailto:", L""}, {}},
      {36, {L"", L"C:\\Windows\\system32\\cmd.exe", L""}, {}},
      {70, {L"", L"WINWORD.exe", L""}, {"hide property window"}},
      {71, {L"", L"EXCEL.exe", L""}, {"hide property window"}},
      {72, {L"", L"MSACCESS.exe", L""}, {"hide property window"}},
      {73, {L"", L"MSACCESS.exe", L""}, {"hide property window"}},
      {74, {L"", L"POWERPNT.exe", L""}, {"hide property window"}},
  };
  for (const Row& row : rows) {
    // A fresh launcher and UI per row keep each row's records to that one code.
    fakes::RecordingLauncher one;
    fakes::RecordingUi one_ui;
    CommandPerformer performer{one, desktop, desktop, one_ui, switcher};
    performer.Perform(row.code);
    // Calling Release as well shows that releasing a launcher code starts nothing more.
    performer.Release(row.code);
    EXPECT_EQ(one.Starts(), std::vector<Launch>{row.launch}) << row.code;
    EXPECT_EQ(one_ui.Requests(), row.ui) << row.code;
  }
  EXPECT_TRUE(desktop.posts.empty());
  EXPECT_TRUE(desktop.shown.empty());
}

TEST_F(CommandsTest, WindowCommandsAddressTheForegroundWindowWithoutWaiting) {
  const WindowId fg = desktop.foreground;
  // Minimize and maximize go through the desktop's show calls; close is posted as a close message
  // with zero parameters.
  commands.Perform(action::kMinimizeWindow);
  commands.Perform(action::kMaximizeWindow);
  commands.Perform(action::kCloseWindow);
  EXPECT_EQ(desktop.shown, (std::vector<fakes::FakeDesktop::Shown>{{fg, win::kSwMinimize},
                                                                   {fg, win::kSwShowMaximized}}));
  EXPECT_EQ(desktop.posts, (std::vector<PostedMessage>{{fg, win::kWmClose, 0, 0}}));

  // A hidden foreground window is not closed; without a foreground window nothing happens.
  desktop.Get(fg).visible = false;
  commands.Perform(action::kCloseWindow);
  desktop.foreground = kNoWindow;
  // Codes 30 to 32 are run with no foreground window; the counts below stay at what the first
  // commands produced.
  for (ActionCode code : {30, 31, 32}) commands.Perform(code);
  EXPECT_EQ(desktop.posts.size(), 1u);
  EXPECT_EQ(desktop.shown.size(), 2u);
}

TEST_F(CommandsTest, ToolWindowsAreRequestsToTheWindowThread) {
  commands.Perform(action::kMagnifier);
  commands.Perform(action::kQuickOffice);
  commands.Perform(action::kQuickOffice);
  EXPECT_EQ(ui.Requests(), (Strings{"magnifier", "quick office", "quick office"}));
}

TEST_F(CommandsTest, WindowSwitchingStartsOnPressAndStopsOnRelease) {
  // Release sets the stop flag even when no switching session has begun.
  commands.Release(action::kNextWindow);  // no switching runs: the flag is simply set
  EXPECT_TRUE(switcher.StopFlag());
  commands.Perform(action::kPrevWindow);
  EXPECT_FALSE(switcher.StopFlag());
  // Perform clears the flag and raises the wake signal so the switching worker runs.
  EXPECT_TRUE(wake.Wait());
  commands.Release(action::kPrevWindow);
  EXPECT_TRUE(switcher.StopFlag());
  switcher.RunOwedSessions();
  // One owed session sends Alt, Shift and Tab down, then each up, for six records.
  EXPECT_EQ(sink.Records().size(), 6u);  // Alt, Shift, Tab down and up
}

TEST_F(CommandsTest, CodesWithoutAnActionDoNothing) {
  // Values in the gaps between action codes, negatives and a large value reach no fake at all.
  for (ActionCode code : {-2, 0, 1, 19, 29, 35, 39, 40, 41, 45, 46, 47, 69, 75, 1000}) {
    commands.Perform(code);
    commands.Release(code);
  }
  EXPECT_TRUE(launcher.Starts().empty());
  EXPECT_TRUE(ui.Requests().empty());
  EXPECT_TRUE(desktop.posts.empty());
  EXPECT_TRUE(desktop.shown.empty());
  EXPECT_TRUE(sink.Records().empty());
}

// The system's programs are started by their full path: a bare name would be looked for in the
// current directory first, where anything could be planted. Without the system directory,
// nothing starts.
TEST_F(CommandsTest, SystemProgramsNeverStartByABareName) {
  fakes::RecordingLauncher unknown;
  // An empty system directory means no full path can be built for any system program.
  unknown.system_directory.clear();
  CommandPerformer performer{unknown, desktop, desktop, ui, switcher};
  for (ActionCode code : {22, 23, 25, 26, 36}) performer.Perform(code);
  // The mouse control panel is also started through the system directory, so it starts nothing
  // here either.
  OpenMouseControlPanel(unknown);
  EXPECT_EQ(unknown.Starts(), std::vector<Launch>{});
}

TEST(MouseControlPanel, OpensTheMouseApplet) {
  fakes::RecordingLauncher launcher;
  OpenMouseControlPanel(launcher);
  // The applet arguments are appended to the same parameters the control panel launch uses.
  EXPECT_EQ(launcher.Starts(),
            (std::vector<Launch>{{L"", L"C:\\Windows\\system32\\RUNDLL32.EXE",
                                  L"  SHELL32.dll,Control_RunDLL main.cpl @0,0"}}));
}

}  // namespace
}  // namespace qz
