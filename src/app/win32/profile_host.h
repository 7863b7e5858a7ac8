// The programs' profiles in the running program: loaded from the registry, put in force as the
// foreground changes, and taken again when "/import" replaced the settings.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/profile_switch.h"
#include "engine/win32/foreground_watch.h"
#include "settings/assignment.h"
#include "settings/profiles.h"
#include "winfx/message_window.h"

namespace qz {

// The message-only window of the running copy that another copy tells, after "/import", to
// take the settings again (kSettingsReplacedMessageName, posted).
inline constexpr wchar_t kProfileHostWindowClass[] = L"QZ Mouse settings";
inline constexpr wchar_t kSettingsReplacedMessageName[] = L"QZ Mouse: settings replaced";

// Tells the running copy, if any, that the stored settings were replaced.
void NotifySettingsReplaced();

class ProfileHost {
 public:
  // On the window's thread, before the hook is installed: loads the programs' profiles and puts
  // the set for the program in front in force in `in_force`, then follows the foreground.
  // `reload_all` loads the settings for all applications again (into `all`) and shows them
  // with programs() (already loaded again).
  ProfileHost(const AssignmentSet& all, AssignmentSet& in_force, std::function<void()> reload_all);
  ~ProfileHost();
  ProfileHost(const ProfileHost&) = delete;
  ProfileHost& operator=(const ProfileHost&) = delete;

  // The settings for all applications changed (Apply): put the set in force again.
  void AllApplicationsChanged() { watch_.Refresh(); }
  // The stored settings were replaced: take all of them again.
  void Reload();
  // The property window applied these profiles: they are in force from now on.
  void SetPrograms(std::vector<ProgramProfile> programs);
  const std::vector<ProgramProfile>& programs() const { return programs_; }
  // Exit: stops following the foreground.
  void Stop() { watch_.Stop(); }

  engine::win32::ForegroundWatch& watch() { return watch_; }

 private:
  void Publish();

  std::function<void()> reload_all_;
  std::vector<ProgramProfile> programs_;
  ProfileSwitch switch_;
  engine::win32::ForegroundWatch watch_{switch_};
  UINT replaced_message_ = 0;
  winfx::MessageOnlyWindow window_;
};

}  // namespace qz
