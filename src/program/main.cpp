// qzmouse.exe: a per-user tray program that remaps the buttons of a six-button mouse.
#include <windows.h>

#include "app/win32/qzmouse_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything else: every DLL loaded from now on, hid.dll, setupapi.dll and gdiplus.dll
  // (delay-loaded) and whatever the system's DLLs load for them, comes from the system
  // directory only, never from the program's folder or the current directory.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  qz::CVelkor_TiltApp app;
  app.InitInstance();
  return 0;
}
