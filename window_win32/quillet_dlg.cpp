#include "window_win32/quillet_dlg.h"

#include <richedit.h>
#include <windowsx.h>

#include "resources/resources.h"
#include "resources/window_texts.h"
#include "conversion/files/win32/wide_text_win32.h"
#include "window_win32/about_dlg.h"
#include "window_win32/log_box.h"
#include "window_win32/png_setting.h"
#include "window_win32/resource_text.h"
#include "window_win32/system_menu.h"
#include "window_win32/window_placement.h"

namespace quillet {

namespace {

// Told to the window by its batch: steps are waiting.
constexpr UINT kBatchStepsMessage = WM_APP + 1;
// Told to the window by itself once it is up: the files given at start.
constexpr UINT kStartFilesMessage = WM_APP + 2;

HICON LoadAppIcon(HINSTANCE resources, int metric_x, int metric_y) {
  return static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(resource_id::kAppIcon), IMAGE_ICON,
                                       GetSystemMetrics(metric_x), GetSystemMetrics(metric_y), LR_SHARED));
}

bool OpenWithViewer(HWND owner, const std::wstring& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace

MainDialogSetup ProgramSetup() {
  MainDialogSetup setup;
  setup.run_batch = [](const std::vector<std::string>& paths, BatchObserver& observer, const BatchOptions& options) {
    RunDropBatch(paths, observer, options);
  };
  setup.open_file = OpenWithViewer;
  return setup;
}

CQuilletDlg::CQuilletDlg(HINSTANCE resources, MainDialogSetup setup)
    : m_resources(resources),
      m_setup(std::move(setup)),
      m_hIcon(LoadAppIcon(resources, SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadAppIcon(resources, SM_CXSMICON, SM_CYSMICON)) {
  // The log box's class must exist before the template is created.
  LoadRichEdit20();
}

INT_PTR CQuilletDlg::DoModal() {
  return DialogBoxParamW(m_resources, MAKEINTRESOURCEW(resource_id::kMainDialog), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQuilletDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    reinterpret_cast<CQuilletDlg*>(lparam)->m_hWnd = window;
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
      return OnSysCommand(static_cast<UINT>(wparam));
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return TRUE;
    case WM_COMMAND:
      return OnCommand(LOWORD(wparam));
    case WM_ACTIVATE:
      OnActivate(LOWORD(wparam));
      return FALSE;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
    case WM_CONTEXTMENU:
      return OnContextMenu(reinterpret_cast<HWND>(wparam), {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case kBatchStepsMessage:
      OnBatchSteps();
      return TRUE;
    case kStartFilesMessage:
      StartBatch(std::move(m_setup.start_files));
      return TRUE;
    case WM_HELP:
      // There is no help: F1 does nothing.
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CQuilletDlg::OnInitDialog() {
  CentreWindow(m_hWnd, WorkAreaOf(m_hWnd));
  m_writePng = LoadWritePng(m_setup.settings_key);
  AddSystemMenuEntries();
  SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  DragAcceptFiles(m_hWnd, TRUE);
  PrepareLogBox(LogBox());
  SetLogText(LogBox(), WideFromUtf8(WelcomeText()));
  m_batch.emplace(m_hWnd, kBatchStepsMessage);
  if (!m_setup.start_files.empty()) PostMessageW(m_hWnd, kStartFilesMessage, 0, 0);
  // The focus goes where the template puts it: on "End".
  return TRUE;
}

void CQuilletDlg::AddSystemMenuEntries() {
  HMENU menu = GetSystemMenu(m_hWnd, FALSE);
  AppendPngEntry(menu, resource_id::kPngCommand, LoadResourceString(m_resources, resource_id::kPngMenuText),
                 m_writePng);
  AppendAboutEntry(menu, resource_id::kAboutCommand, LoadResourceString(m_resources, resource_id::kAboutMenuText));
}

bool CQuilletDlg::OnSysCommand(UINT id) {
  switch (id & 0xFFF0) {
    case resource_id::kAboutCommand: {
      CAboutDlg about(m_resources);
      about.DoModal(m_hWnd);
      return true;
    }
    case resource_id::kPngCommand:
      SetWritePng(!m_writePng);
      return true;
    default:
      return false;
  }
}

// The choice holds for the next drop; a batch under way keeps its own.
void CQuilletDlg::SetWritePng(bool on) {
  m_writePng = on;
  SaveWritePng(m_setup.settings_key, on);
  CheckMenuItem(GetSystemMenu(m_hWnd, FALSE), resource_id::kPngCommand,
                MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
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

bool CQuilletDlg::OnCommand(UINT id) {
  switch (id) {
    // "End" and Enter send IDOK, Esc and Close send IDCANCEL.
    case IDOK:
    case IDCANCEL:
      End(static_cast<int>(id));
      return true;
    case resource_id::kCopyReportCommand:
      CopyReport();
      return true;
    default:
      return false;
  }
}

// During a batch the window ends once the page in hand is finished, so no
// page is left half-written.
void CQuilletDlg::End(int result) {
  if (m_batch && m_batch->IsRunning()) {
    m_ending = result;
    m_batch->Stop();
    return;
  }
  EndDialog(m_hWnd, result);
}

// A viewer opened from the log comes up above the window, which stays on
// top of others again once the user comes back to it.
void CQuilletDlg::OnActivate(UINT state) {
  if (state == WA_INACTIVE) return;
  if (GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) return;
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND CQuilletDlg::LogBox() const { return GetDlgItem(m_hWnd, resource_id::kLogBox); }

HWND CQuilletDlg::ProgressBar() const { return GetDlgItem(m_hWnd, resource_id::kProgressBar); }

}  // namespace quillet
