// qzmouse.exe: a per-user tray program that remaps the buttons of a six-button mouse.
#include <windows.h>

#include "app/win32/qzmouse_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  qz::CVelkor_TiltApp app;
  app.InitInstance();
  return 0;
}
