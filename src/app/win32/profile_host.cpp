#include "app/win32/profile_host.h"

#include <utility>

#include "settings/win32/program_keys.h"

namespace qz {

void NotifySettingsReplaced() {
  const UINT message = ::RegisterWindowMessageW(kSettingsReplacedMessageName);
  HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, kProfileHostWindowClass, nullptr);
  if (window != nullptr && message != 0) ::PostMessageW(window, message, 0, 0);
}

ProfileHost::ProfileHost(const AssignmentSet& all, AssignmentSet& in_force,
                         std::function<void()> reload_all)
    : reload_all_(std::move(reload_all)), switch_(all, in_force) {
  RegistryProgramKeys keys;
  programs_ = LoadPrograms(keys);
  Publish();
  watch_.Start();  // puts the set for the program in front in force before it returns

  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kProfileHostWindowClass;
  class_.Reset(::RegisterClassW(&wc));
  replaced_message_ = ::RegisterWindowMessageW(kSettingsReplacedMessageName);
  window_.Reset(::CreateWindowExW(0, kProfileHostWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, nullptr));
  if (window_) {
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

ProfileHost::~ProfileHost() {
  if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  watch_.Stop();
}

void ProfileHost::Publish() {
  switch_.SetProfiles(std::make_shared<const ProfileIndex>(programs_));
}

void ProfileHost::Reload() {
  if (reload_all_) reload_all_();
  RegistryProgramKeys keys;
  programs_ = LoadPrograms(keys);
  Publish();
  watch_.Refresh();
}

LRESULT CALLBACK ProfileHost::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ProfileHost*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->replaced_message_ != 0 && msg == self->replaced_message_) {
    self->Reload();
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace qz
