#include "engine/profile_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "engine/hook_watch.h"
#include "engine/win_codes.h"

namespace qz {
namespace {

using namespace win;

class KeyLog final : public ButtonActions {
 public:
  void KeyCombo(const qz::KeyCombo& combo, bool down) override {
    log.push_back(std::to_string(combo.modifiers) + "/" + std::to_string(combo.key) +
                  (down ? " down" : " up"));
  }
  void MouseButton(ActionCode code, bool down) override {
    log.push_back("mouse " + std::to_string(code) + (down ? " down" : " up"));
  }
  void DoubleClick() override {}
  void Command(ActionCode, bool) override {}
  void Tilt(int) override {}
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

constexpr KeyCombo kPageDown{0, 0xE051};
constexpr KeyCombo kCtrlC{1, 0x2E};
constexpr KeyCombo kCtrlV{1, 0x2F};
const std::string kPageDownDown = "0/57425 down", kPageDownUp = "0/57425 up";
const std::string kCtrlCDown = "1/46 down", kCtrlCUp = "1/46 up";

// All applications: X button 1 gives PageDown, X button 2 keeps its own function. The editor
// gives X button 1 Ctrl-C and X button 2 Ctrl-V.
class ProfileSwitchTest : public ::testing::Test {
 protected:
  ProfileSwitchTest() {
    AssignmentArray a{};
    a[kButton4] = {action::kKeyCombo, kPageDown};
    all.Store(a);
    ProgramProfile editor{L"Editor.exe", {}};
    editor.overrides[kButton4] = ButtonAssignment{action::kKeyCombo, kCtrlC};
    editor.overrides[kButton5] = ButtonAssignment{action::kKeyCombo, kCtrlV};
    profiles.SetProfiles(std::make_shared<ProfileIndex>(std::vector<ProgramProfile>{editor}));
    profiles.OnForeground(L"");
  }

  // The hook's decision and the dispatcher's actions for an edge of an X button.
  bool Hook(bool down, std::uint32_t xbutton) {
    return watch.Decide(kHcAction, down ? kWmXButtonDown : kWmXButtonUp, xbutton << 16, 0,
                        in_force);
  }
  void Edge(int slot, bool down) {
    mask = down ? std::uint8_t(mask | (1 << slot)) : std::uint8_t(mask & ~(1 << slot));
    dispatcher.DispatchReport({kReportButtons, mask});
  }

  AssignmentSet all, in_force;
  ProfileSwitch profiles{all, in_force};
  HookWatch watch;
  KeyLog keys;
  Dispatcher dispatcher{in_force, keys};
  std::uint8_t mask = 0;
};

TEST_F(ProfileSwitchTest, TheProgramInFrontDecides) {
  EXPECT_EQ(in_force.Read(kButton4).combo, kPageDown);
  profiles.OnForeground(L"EDITOR.EXE");
  EXPECT_EQ(in_force.Read(kButton4).combo, kCtrlC);
  EXPECT_EQ(profiles.ProfileInForce(), L"Editor.exe");
  profiles.OnForeground(L"other.exe");
  EXPECT_EQ(in_force.Read(kButton4).combo, kPageDown);
  EXPECT_EQ(profiles.ProfileInForce(), L"");
  EXPECT_EQ(profiles.ProgramInFront(), L"other.exe");

  // A change of the settings for all applications reaches the buttons the profile leaves alone,
  // at the next refresh; new profiles likewise.
  profiles.OnForeground(L"editor.exe");
  all.StoreEntry(kButton6, {action::kNoFunction, {}});
  profiles.Refresh();
  EXPECT_EQ(in_force.Code(kButton6), action::kNoFunction);
  EXPECT_EQ(in_force.Read(kButton4).combo, kCtrlC);
  profiles.SetProfiles(nullptr);
  profiles.Refresh();
  EXPECT_EQ(in_force.Read(kButton4).combo, kPageDown);
}

TEST_F(ProfileSwitchTest, AReleaseEndsWhatItsPressStartedAcrossASwitch) {
  profiles.OnForeground(L"editor.exe");
  EXPECT_TRUE(Hook(true, kXButton1));
  Edge(kButton4, true);
  profiles.OnForeground(L"other.exe");
  EXPECT_TRUE(Hook(false, kXButton1));
  Edge(kButton4, false);
  EXPECT_EQ(keys.Take(), (std::vector<std::string>{kCtrlCDown, kCtrlCUp}));

  // And the other way round; the next click acts with the set in force at its press.
  EXPECT_TRUE(Hook(true, kXButton1));
  Edge(kButton4, true);
  profiles.OnForeground(L"editor.exe");
  EXPECT_TRUE(Hook(false, kXButton1));
  Edge(kButton4, false);
  EXPECT_TRUE(Hook(true, kXButton1));
  Edge(kButton4, true);
  EXPECT_TRUE(Hook(false, kXButton1));
  Edge(kButton4, false);
  EXPECT_EQ(keys.Take(),
            (std::vector<std::string>{kPageDownDown, kPageDownUp, kCtrlCDown, kCtrlCUp}));
}

TEST_F(ProfileSwitchTest, AButtonOneProfileRemapsIsSwallowedOnlyThere) {
  profiles.OnForeground(L"editor.exe");
  EXPECT_TRUE(Hook(true, kXButton2));
  EXPECT_TRUE(Hook(false, kXButton2));
  profiles.OnForeground(L"other.exe");
  EXPECT_FALSE(Hook(true, kXButton2));
  EXPECT_FALSE(Hook(false, kXButton2));

  // Pressed where it passes and released where it is remapped: the application that saw the
  // press sees the release too; pressed where it is swallowed, its release is swallowed too.
  EXPECT_FALSE(Hook(true, kXButton2));
  profiles.OnForeground(L"editor.exe");
  EXPECT_FALSE(Hook(false, kXButton2));
  EXPECT_TRUE(Hook(true, kXButton2));
  profiles.OnForeground(L"other.exe");
  EXPECT_TRUE(Hook(false, kXButton2));
}

}  // namespace
}  // namespace qz
