// The window tests, with the control classes registered the way the
// program registers them.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "window_win32/log_box.h"

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  quillet::LoadRichEdit20();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
