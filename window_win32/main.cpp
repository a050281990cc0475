#include <windows.h>

#include "window_win32/quillet_app.h"

// The one application object.
quillet::CQuilletApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  theApp.InitInstance(instance);
  return 0;
}
