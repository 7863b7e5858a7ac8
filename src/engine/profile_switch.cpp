/*
 * Recomputes the set in force under one mutex whenever the front program or the profiles change.
 * Put looks up the front program's profile, stores the all-applications set with that profile over
 * it into in_force_, and remembers the profile's name for ProfileInForce.
 */
#include "engine/profile_switch.h"

#include <utility>

namespace qz {

void ProfileSwitch::SetProfiles(std::shared_ptr<const ProfileIndex> profiles) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null index becomes an empty one, so Put can always call Find.
  profiles_ = profiles ? std::move(profiles) : std::make_shared<ProfileIndex>();
}

void ProfileSwitch::OnForeground(std::wstring_view file_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  front_.assign(file_name);
  Put();
}

void ProfileSwitch::Refresh() {
  std::lock_guard<std::mutex> lock(mutex_);
  Put();
}

void ProfileSwitch::Put() {
  const ProgramProfile* profile = front_.empty() ? nullptr : profiles_->Find(front_);
  in_force_.Store(EffectiveAssignments(all_.Snapshot(), profile));
  in_force_name_ = profile != nullptr ? profile->name : std::wstring();
}

std::wstring ProfileSwitch::ProfileInForce() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return in_force_name_;
}

std::wstring ProfileSwitch::ProgramInFront() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return front_;
}

}  // namespace qz
