/*
 * Keeps the programs' profiles in force in the running copy. Another process can ask it to reload
 * everything by posting a registered message to a message-only window.
 */
#include "app/win32/profile_host.h"

#include <utility>

#include "settings/win32/program_keys.h"

namespace qz {

void NotifySettingsReplaced() {
  const UINT message = ::RegisterWindowMessageW(kSettingsReplacedMessageName);
  HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, kProfileHostWindowClass, nullptr);
  // The message is posted, not sent, so the caller does not wait; when no copy runs, nothing
  // happens.
  if (window != nullptr && message != 0) ::PostMessageW(window, message, 0, 0);
}

ProfileHost::ProfileHost(const AssignmentSet& all, AssignmentSet& in_force,
                         std::function<void()> reload_all)
    : reload_all_(std::move(reload_all)),
      switch_(all, in_force),
      replaced_message_(::RegisterWindowMessageW(kSettingsReplacedMessageName)),
      window_(kProfileHostWindowClass, [this](UINT msg, WPARAM, LPARAM, LRESULT* result) {
        // Zero means the registration failed, and then no message is handled here.
        if (replaced_message_ == 0 || msg != replaced_message_) return false;
        Reload();
        *result = 0;
        return true;
      }) {
  RegistryProgramKeys keys;
  programs_ = LoadPrograms(keys);
  Publish();
  watch_.Start();  // puts the set for the program in front in force before it returns
}

ProfileHost::~ProfileHost() {
  watch_.Stop();
}

void ProfileHost::Publish() {
  // Each publish hands the switch a new immutable index built from the current programs_.
  switch_.SetProfiles(std::make_shared<const ProfileIndex>(programs_));
}

void ProfileHost::Reload() {
  RegistryProgramKeys keys;
  programs_ = LoadPrograms(keys);
  Publish();
  // programs_ is reloaded before reload_all_ runs, because that callback reads programs().
  if (reload_all_) reload_all_();
  watch_.Refresh();
}

void ProfileHost::SetPrograms(std::vector<ProgramProfile> programs) {
  programs_ = std::move(programs);
  Publish();
  watch_.Refresh();
}

}  // namespace qz
