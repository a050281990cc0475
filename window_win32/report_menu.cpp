// The log's context menu: the whole report to the clipboard, whatever part
// of it is selected or in view, to paste into a message or a bug report.
#include <windows.h>

#include <cstring>
#include <string>

#include "resources/resources.h"
#include "window_win32/log_box.h"
#include "window_win32/quillet_dlg.h"
#include "window_win32/resource_text.h"

namespace quillet {

namespace {

bool PutOnClipboard(HWND owner, const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  // Once set, the clipboard owns the memory.
  const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (!set) GlobalFree(memory);
  CloseClipboard();
  return set;
}

}  // namespace

bool CQuilletDlg::OnContextMenu(HWND window, POINT at) {
  if (window != LogBox()) return false;
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: at the box's corner.
    RECT box{};
    GetWindowRect(window, &box);
    at = {box.left, box.top};
  }
  HMENU menu = CreatePopupMenu();
  const std::wstring text = LoadResourceString(m_resources, resource_id::kCopyReportText);
  AppendMenuW(menu, MF_STRING, resource_id::kCopyReportCommand, text.c_str());
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
  return true;
}

void CQuilletDlg::CopyReport() {
  if (!PutOnClipboard(m_hWnd, LogText(LogBox()))) MessageBeep(MB_ICONWARNING);
}

}  // namespace quillet
