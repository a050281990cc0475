#include "window_win32/quillet_dlg.h"

#include "resources/resources.h"
#include "window_win32/about_dlg.h"
#include "window_win32/log_box.h"
#include "window_win32/resource_text.h"
#include "window_win32/system_menu.h"
#include "resources/window_texts.h"
#include "conversion/files/win32/wide_text_win32.h"
#include "window_win32/window_placement.h"

namespace quillet {

namespace {

HICON LoadAppIcon(HINSTANCE resources, int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(resource_id::kAppIcon), IMAGE_ICON,
                                       GetSystemMetrics(metric_x), GetSystemMetrics(metric_y), LR_SHARED));
}

}  // namespace

CQuilletDlg::CQuilletDlg(HINSTANCE resources)
    : m_resources(resources),
      m_hIcon(LoadAppIcon(resources, SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadAppIcon(resources, SM_CXSMICON, SM_CYSMICON)) {
  // The log box's class must exist before the template is created.
  LoadRichEdit20();
}

CQuilletDlg::~CQuilletDlg() {
  if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
}

INT_PTR CQuilletDlg::DoModal() {
  m_modal = true;
  return DialogBoxParamW(m_resources, MAKEINTRESOURCEW(resource_id::kMainDialog), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CQuilletDlg::Create() {
  m_modal = false;
  return CreateDialogParamW(m_resources, MAKEINTRESOURCEW(resource_id::kMainDialog), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQuilletDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CQuilletDlg*>(lparam);
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    dialog->m_hWnd = window;
  }
  auto* dialog = reinterpret_cast<CQuilletDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  if (message == WM_NCDESTROY) {
    dialog->m_hWnd = nullptr;
    SetWindowLongPtrW(window, DWLP_USER, 0);
    return FALSE;
  }
  return dialog->HandleMessage(message, wparam, lparam);
}

INT_PTR CQuilletDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_SYSCOMMAND:
      return OnSysCommand(static_cast<UINT>(wparam), lparam);
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return TRUE;
    case WM_COMMAND:
      // "End" and Enter send IDOK, Esc and Close send IDCANCEL.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        Close(LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
      // There is no help: F1 does nothing.
      return TRUE;
    default:
      return FALSE;
  }
}

void CQuilletDlg::Close(int result) {
  if (m_modal) {
    EndDialog(m_hWnd, result);
  } else {
    DestroyWindow(m_hWnd);
  }
}

BOOL CQuilletDlg::OnInitDialog() {
  CentreWindow(m_hWnd, WorkAreaOf(m_hWnd));
  AddAboutEntry();
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  DragAcceptFiles(m_hWnd, TRUE);
  LiftTextLimit(LogBox());
  SetLogText(LogBox(), WideFromUtf8(WelcomeText()));
  // The focus goes where the template puts it: on "End".
  return TRUE;
}

void CQuilletDlg::AddAboutEntry() {
  AppendAboutEntry(GetSystemMenu(m_hWnd, FALSE), resource_id::kAboutCommand,
                   LoadResourceString(m_resources, resource_id::kAboutMenuText));
}

bool CQuilletDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) != resource_id::kAboutCommand) return false;
  CAboutDlg about(m_resources);
  about.DoModal(m_hWnd);
  return true;
}

bool CQuilletDlg::OnPaint() {
  if (!IsIconic(m_hWnd)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &paint);
  return true;
}

HICON CQuilletDlg::OnQueryDragIcon() const { return m_hIcon; }

HWND CQuilletDlg::LogBox() const { return GetDlgItem(m_hWnd, resource_id::kLogBox); }

HWND CQuilletDlg::ProgressBar() const { return GetDlgItem(m_hWnd, resource_id::kProgressBar); }

}  // namespace quillet
