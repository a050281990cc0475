/*
 * Registers the common control classes before the main dialog, whose template may name them, then
 * blocks in DoModal until it closes.
 */
#include "window_win32/quillet_app.h"

#include <windows.h>
#include <commctrl.h>

#include "window_win32/quillet_dlg.h"

namespace quillet {

BOOL CQuilletApp::InitInstance(HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  CQuilletDlg dialog(instance);
  dialog.DoModal();
  return FALSE;
}

}  // namespace quillet
