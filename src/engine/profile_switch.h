// The set in force: what the buttons do in the program whose window is in front.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "settings/assignment.h"
#include "settings/profiles.h"

namespace qz {

// Keeps `in_force`, the set the hook, the raw-input side and the dispatcher read, equal to the
// settings for all applications with the front program's profile put over them.
//
// A switch is one AssignmentSet::Store on the thread that follows the foreground, the set's only
// writer: the hook keeps reading codes from the same set as ever, so a switch costs it nothing,
// and no lookup of a process or a name ever runs on the hook's path. A press acts with the set
// in force when it is dispatched; its release ends what the press started whatever the set is
// by then (the dispatcher and the hook watch remember it per button).
class ProfileSwitch {
 public:
  ProfileSwitch(const AssignmentSet& all, AssignmentSet& in_force)
      : all_(all), in_force_(in_force) {}
  ProfileSwitch(const ProfileSwitch&) = delete;
  ProfileSwitch& operator=(const ProfileSwitch&) = delete;

  // Any thread: the programs' profiles from now on (at start, after Apply, after an import).
  // Takes effect at the next Refresh or OnForeground.
  void SetProfiles(std::shared_ptr<const ProfileIndex> profiles);

  // The foreground thread only: the program in front is now `file_name` (empty when unknown:
  // the settings for all applications act).
  void OnForeground(std::wstring_view file_name);
  // The foreground thread only: the settings for all applications or the profiles changed.
  void Refresh();

  // The program whose profile is in force (empty for all applications) and that in front.
  std::wstring ProfileInForce() const;
  std::wstring ProgramInFront() const;

 private:
  void Put();  // under mutex_

  const AssignmentSet& all_;
  AssignmentSet& in_force_;
  mutable std::mutex mutex_;  // never taken by the hook
  std::shared_ptr<const ProfileIndex> profiles_ = std::make_shared<ProfileIndex>();
  std::wstring front_;
  std::wstring in_force_name_;
};

}  // namespace qz
