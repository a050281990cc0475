/*
 * Spends the program's whole run inside one modal dialog.
 */
#include "window/quillet_app.h"

#include "window/framework/progress_ctrl.h"
#include "window/quillet_dlg.h"

namespace quillet {

bool CQuilletApp::InitInstance() {
  InitCommonControlsEx(common_controls::kWin95Classes);
  CWinApp::InitInstance();
  CQuilletDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // Cleared before the local dialog it points to goes.
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace quillet
