// The About box, built by the system from dialog template 100: the
// program's name and version, its authors and what it does.
#pragma once

#include <windows.h>

namespace quillet {

class CAboutDlg {
 public:
  explicit CAboutDlg(HINSTANCE resources) : m_resources(resources) {}

  // Shows the box centred over `owner`, which it blocks until "OK", Esc or
  // Close; returns the id that ended it, or -1 when it could not be shown.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HINSTANCE m_resources;
};

}  // namespace quillet
