// A double-click on a "Converted ..." line of the log opens the file that
// line reports with the system's viewer for it, so the user can look at
// the picture without hunting for it in Explorer. Which files those are,
// the batch itself says as it writes them; the log's text never does,
// since a file name can read like any line of it.
#include <windows.h>
#include <richedit.h>
#include <windowsx.h>

#include "resources/resources.h"
#include "window_win32/log_box.h"
#include "window_win32/quillet_dlg.h"

namespace quillet {

bool CQuilletDlg::OnNotify(const NMHDR& header, LPARAM lparam) {
  if (header.idFrom != static_cast<UINT_PTR>(resource_id::kLogBox) || header.code != EN_MSGFILTER) return false;
  const auto& filter = *reinterpret_cast<const MSGFILTER*>(lparam);
  if (filter.msg == WM_LBUTTONDBLCLK) OnLogDoubleClick({GET_X_LPARAM(filter.lParam), GET_Y_LPARAM(filter.lParam)});
  // The box goes on with the click as ever (selecting the word).
  SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
  return true;
}

// The viewer is to come up in front: the window leaves the top band until
// the user comes back to it (OnActivate), and lets the viewer take the
// foreground.
void CQuilletDlg::OnLogDoubleClick(POINT at) {
  const auto written = m_writtenFiles.find(LogLineAt(LogBox(), at));
  if (written == m_writtenFiles.end()) return;
  AllowSetForegroundWindow(ASFW_ANY);
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!m_setup.open_file(m_hWnd, written->second)) {
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MessageBeep(MB_ICONWARNING);
  }
}

}  // namespace quillet
