#include "window_win32/about_dlg.h"

#include "resources/resources.h"
#include "window_win32/window_placement.h"

namespace quillet {

INT_PTR CAboutDlg::DoModal(HWND owner) {
  return DialogBoxParamW(m_resources, MAKEINTRESOURCEW(resource_id::kAboutDialog), owner, DialogProc, 0);
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      if (HWND owner = GetWindow(window, GW_OWNER)) {
        RECT over{};
        GetWindowRect(owner, &over);
        CentreWindow(window, over);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(window, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace quillet
