// Takes the documentation's pictures of the real Windows window: the main
// window after a drop of a few files, and the About box. Run it under a
// desktop the system draws itself (frames and captions included):
//   quillet-windows-screenshots.exe OUTPUT-FOLDER
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

#include "window_win32/quillet_dlg.h"
#include "window_win32/window_picture.h"

namespace {

// A 4 x 2 page in mode Direct: nine header values, then three values per
// pixel.
std::string SmallPage() {
  std::string page = "4\n0\n0\n0\n2\n0\n0\n0\n0\n";
  for (int value = 0; value < 4 * 2 * 3; ++value) page += std::to_string(value * 10) + "\n";
  return page;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return CloseHandle(file) && ok;
}

// The files of the drop, written afresh: two pages, a page cut short and a
// file that is no page.
std::vector<std::wstring> WriteDroppedFiles(const std::wstring& folder) {
  const std::pair<const wchar_t*, std::string> files[] = {
      {L"shot-0412.html", SmallPage()},
      {L"shot-0413.html", SmallPage()},
      {L"shot-0414.html", "4\n0\n0\n"},
      {L"readme.txt", "Screens of the evening match.\n"},
  };
  std::vector<std::wstring> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back(folder + L"\\" + name);
    if (!WriteWholeFile(paths.back(), bytes)) return {};
  }
  return paths;
}

// The drop as the shell hands it over: a DROPFILES block with wide paths.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  CopyMemory(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Lets the window system draw everything that is pending.
void Settle() {
  for (int round = 0; round < 10; ++round) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(50);
  }
}

std::wstring g_about_picture;
bool g_about_saved = false;

BOOL CALLBACK SaveAndCloseAbout(HWND window, LPARAM main) {
  if (window == reinterpret_cast<HWND>(main) || GetWindow(window, GW_OWNER) != reinterpret_cast<HWND>(main)) {
    return TRUE;
  }
  Settle();
  g_about_saved = quillet::SaveWindowPicture(window, g_about_picture);
  EndDialog(window, IDOK);
  return FALSE;
}

HWND g_main = nullptr;

void CALLBACK OnAboutOpen(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  EnumThreadWindows(GetCurrentThreadId(), SaveAndCloseAbout, reinterpret_cast<LPARAM>(g_main));
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  const std::wstring output = argc > 1 ? argv[1] : L".";
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;

  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring captures = std::wstring(temp) + L"captures";
  CreateDirectoryW(captures.c_str(), nullptr);
  const std::vector<std::wstring> paths = WriteDroppedFiles(captures);
  if (paths.empty()) return 1;

  quillet::CQuilletDlg dialog(GetModuleHandleW(nullptr));
  g_main = dialog.Create();
  if (g_main == nullptr) return 1;
  Settle();
  SendMessageW(g_main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
  Settle();
  const bool main_saved = quillet::SaveWindowPicture(g_main, output + L"\\windows-main-window.png");

  g_about_picture = output + L"\\windows-about-box.png";
  SetTimer(nullptr, 0, 200, OnAboutOpen);
  SendMessageW(g_main, WM_SYSCOMMAND, 0x10, 0);

  for (const std::wstring& path : paths) DeleteFileW(path.c_str());
  for (const wchar_t* made : {L"shot-0412.bmp", L"shot-0413.bmp"}) DeleteFileW((captures + L"\\" + made).c_str());
  RemoveDirectoryW(captures.c_str());
  CoUninitialize();
  return main_saved && g_about_saved ? 0 : 1;
}
