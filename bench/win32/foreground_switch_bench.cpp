// What a switch of the set in force costs on the system: the foreground watch's work from the
// moment the system's event reaches its thread to the new set in force (foreground window, its
// process, the program's file name, the profile's lookup, the store, the text of the in-force
// window), over 200 switches between two windows of this process. Prints the median, the 99th
// percentile and the largest, in microseconds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/profile_switch.h"
#include "engine/win32/foreground_watch.h"

int wmain() {
  using namespace qz;
  AssignmentSet all, in_force;
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::vector<ProgramProfile> programs;
  for (int i = 0; i < 100; ++i) programs.push_back({L"p" + std::to_wstring(i) + L".exe", {}});
  programs.push_back({std::wstring(ProgramFileName(path)), {}});
  ProfileSwitch profiles(all, in_force);
  profiles.SetProfiles(std::make_shared<ProfileIndex>(programs));

  HWND windows[2];
  for (HWND& w : windows) {
    w = ::CreateWindowExW(0, L"STATIC", L"QZ switch bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                          10, 200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  engine::win32::ForegroundWatch watch(profiles);
  watch.Start();
  auto pump = [] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  };
  pump();
  std::vector<double> micros;
  for (int i = 0; i < 200; ++i) {
    const auto before = watch.Switches();
    ::SetForegroundWindow(windows[i % 2]);
    const DWORD deadline = ::GetTickCount() + 5000;
    while (watch.Switches() == before && ::GetTickCount() < deadline) {
      pump();
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    if (watch.Switches() != before) micros.push_back(static_cast<double>(watch.LastSwitchMicros()));
  }
  watch.Stop();
  if (micros.empty()) {
    std::printf("no switch seen\n");
    return 1;
  }
  std::sort(micros.begin(), micros.end());
  std::printf("switches %zu  median %.0f us  p99 %.0f us  max %.0f us\n", micros.size(),
              micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
  return 0;
}
