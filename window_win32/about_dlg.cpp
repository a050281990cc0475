/*
 * Runs the About template as a modal dialog: the procedure centres it over its owner, adds the
 * version to its name line, and passes the id of the closing command through EndDialog, which
 * makes it DoModal's result.
 */
#include "window_win32/about_dlg.h"

#include <string>

#include "resources/resources.h"
#include "window_win32/window_placement.h"

namespace quillet {

namespace {

// The name line, the template's first control, says which version this is.
void ShowVersion(HWND about) {
  HWND name = GetWindow(about, GW_CHILD);
  if (name == nullptr) return;
  // The 64 characters include the terminator, so a longer caption is cut to 63 before the space
  // and the version are added.
  wchar_t text[64] = {};
  GetWindowTextW(name, text, 64);
  SetWindowTextW(name, (std::wstring(text) + L" " + QUILLET_VERSION_TEXT).c_str());
}

}  // namespace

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
      ShowVersion(window);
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
