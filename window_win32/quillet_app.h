// The application: starts the main window and ends when it closes.
#pragma once

#include <windows.h>

namespace quillet {

class CQuilletApp {
 public:
  // Runs the main window to its end and returns FALSE: the program has no
  // message loop of its own beyond the dialog's.
  BOOL InitInstance(HINSTANCE instance);
};

}  // namespace quillet
