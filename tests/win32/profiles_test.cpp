// Program profiles on the real registry, and the foreground watch with the system's foreground
// event.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/profile_switch.h"
#include "engine/win32/foreground_watch.h"
#include "settings/profiles.h"
#include "settings/win32/program_keys.h"
#include "settings/win32/registry_key.h"
#include "winfx/handles.h"

namespace qz {
namespace {

// Each program's profile is a subkey of this path under HKEY_CURRENT_USER.
const std::wstring kApps(kApplicationsKeyPath);

// PutRaw writes a value of any type straight into the registry, bypassing RegistryProgramKeys, so
// tests can plant values the loader must cope with. A failed ASSERT here returns only from PutRaw;
// the calling test goes on.
void PutRaw(const std::wstring& program, const wchar_t* name, DWORD type, const void* data,
            DWORD size) {
  HKEY raw = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (kApps + L"\\" + program).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &raw, nullptr),
            ERROR_SUCCESS);
  // The key is closed when PutRaw returns, including after a failed ASSERT on the write.
  winfx::UniqueKey key(raw);
  ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
}

class ProgramRegistry : public testing::Test {
 protected:
  void SetUp() override {
    // Deleting first removes leftovers of an earlier run. TearDown deletes again, so no test keys
    // stay in the user's registry.
    DeleteSettingsKey();
    ASSERT_TRUE(EnsureSettingsKey());
  }
  void TearDown() override { DeleteSettingsKey(); }
};

TEST_F(ProgramRegistry, OddValuesAreReadAsTheMainKeysAreAndResetRemovesAll) {
  // B4 gets 1, B4_mod gets 1 and B4_skey gets 0x2E. They load as one assignment: action 1 with
  // combo {1, 0x2E}.
  const DWORD ctrl_c[] = {1, 1, 0x2E};
  PutRaw(L"Editor.exe", L"B4", REG_DWORD, &ctrl_c[0], 4);
  PutRaw(L"Editor.exe", L"B4_mod", REG_DWORD, &ctrl_c[1], 4);
  PutRaw(L"Editor.exe", L"B4_skey", REG_DWORD, &ctrl_c[2], 4);
  const wchar_t text[] = L"A";  // 4 bytes with its NUL: 0x41
  PutRaw(L"Editor.exe", L"LB", REG_SZ, text, sizeof text);
  const ULONGLONG wide = 5;  // longer than 4 bytes: 0
  PutRaw(L"Editor.exe", L"B5", REG_QWORD, &wide, sizeof wide);
  PutRaw(L"a*b", L"B4", REG_DWORD, &ctrl_c[0], 4);  // no program name

  RegistryProgramKeys keys;
  auto programs = LoadPrograms(keys);
  // "a*b" is skipped, so only Editor.exe is loaded.
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].name, L"Editor.exe");
  EXPECT_EQ(programs[0].overrides[kButton4], (ButtonAssignment{1, {1, 0x2E}}));
  EXPECT_EQ(programs[0].overrides[kLeftButton], (ButtonAssignment{0x41, {0, 0}}));
  EXPECT_EQ(programs[0].overrides[kButton5], (ButtonAssignment{0, {0, 0}}));
  // A button with no stored value stays unset.
  EXPECT_FALSE(programs[0].overrides[kRightButton]);

  // Saved back: the case of the stored name is kept, the skipped key left alone.
  programs[0].overrides[kButton5].reset();
  programs.push_back({L"viewer.exe", {}});
  programs[1].overrides[kButton6] = ButtonAssignment{-2, {0, 0}};
  EXPECT_TRUE(SavePrograms(keys, programs));
  const auto again = LoadPrograms(keys);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].overrides, programs[0].overrides);
  EXPECT_EQ(again[1].overrides, programs[1].overrides);
  // Three subkeys remain: the two saved programs and the skipped "a*b", which saving leaves in
  // place.
  EXPECT_EQ(keys.Programs().size(), 3u);

  // Saving an empty list removes every program key the loader accepts, and keeps "a*b".
  EXPECT_TRUE(SavePrograms(keys, {}));
  EXPECT_EQ(keys.Programs(), std::vector<std::wstring>{L"a*b"});

  // "/reset" deletes the key with everything below it.
  SavePrograms(keys, programs);
  EXPECT_TRUE(DeleteSettingsKey());
  EXPECT_TRUE(keys.Programs().empty());
  HKEY raw = nullptr;
  // After the delete, the settings key itself can no longer be opened.
  EXPECT_NE(
      ::RegOpenKeyExW(HKEY_CURRENT_USER, std::wstring(kSettingsKeyPath).c_str(), 0, KEY_READ, &raw),
      ERROR_SUCCESS);
}

// A top-level window of this thread, shown.
struct TestWindow {
  explicit TestWindow(const wchar_t* title) {
    // WS_VISIBLE is needed so the window can become the foreground window. h may be null, which
    // the test checks.
    h = ::CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() { ::DestroyWindow(h); }
  HWND h;
};

// PumpUntil dispatches all queued messages before each check, then waits at most 10 ms for more.
// It gives up after 20 seconds and returns false.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    if (done()) return true;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return false;
}

TEST(ForegroundWatch, TheForegroundEventSwitchesTheSetInForce) {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // self is the test program's own file name, which ProgramOfWindow reports for windows of this
  // process.
  const std::wstring self(ProgramFileName(path));

  AssignmentSet all, in_force;
  AssignmentArray a{};
  // The base set gives button 4 the combo {0, 0xE051}. The profile for self below overrides it
  // with {1, 0x2E}.
  a[kButton4] = {1, {0, 0xE051}};
  all.Store(a);
  ProgramProfile mine{self, {}};
  mine.overrides[kButton4] = ButtonAssignment{1, {1, 0x2E}};
  // ProfileSwitch reads from all and writes the set chosen for the program in front into in_force.
  ProfileSwitch profiles(all, in_force);
  profiles.SetProfiles(std::make_shared<ProfileIndex>(std::vector<ProgramProfile>{mine}));

  TestWindow first(L"QZ foreground one");
  TestWindow second(L"QZ foreground two");
  ASSERT_TRUE(first.h && second.h);
  EXPECT_EQ(engine::win32::ProgramOfWindow(first.h), self);
  // A null window has no program, so the name is empty.
  EXPECT_EQ(engine::win32::ProgramOfWindow(nullptr), L"");

  engine::win32::ForegroundWatch watch(profiles);
  watch.Start();
  // A thread learns of a new event hook at its next look at its queue (under Wine).
  PumpUntil([] { return true; });
  const auto start_count = watch.Switches();
  EXPECT_GE(start_count, 1u);  // the program in front at start
  // first comes forward again after second, so each step is a real change of foreground window and
  // must add a switch.
  for (HWND w : {first.h, second.h, first.h}) {
    const auto before = watch.Switches();
    ::SetForegroundWindow(w);
    EXPECT_TRUE(PumpUntil([&] { return watch.Switches() > before; }))
        << "no foreground event after SetForegroundWindow";
  }
  EXPECT_EQ(profiles.ProgramInFront(), self);
  // With this program in front, button 4 in force carries the profile's combo, not the base one.
  EXPECT_EQ(in_force.Read(kButton4).combo, (KeyCombo{1, 0x2E}));

  // A refresh from another thread reaches the set in force.
  profiles.SetProfiles(nullptr);
  // Refresh makes the watch apply the emptied profiles. The base combo returns once that has run,
  // which PumpUntil waits for.
  watch.Refresh();
  EXPECT_TRUE(PumpUntil([&] { return in_force.Read(kButton4).combo == KeyCombo{0, 0xE051}; }));
  watch.Stop();
  // A second Stop must be harmless.
  watch.Stop();
}

}  // namespace
}  // namespace qz
