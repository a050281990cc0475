// Takes the documentation's pictures of the real Windows window: the main
// window after a batch of a few files, two of which fail, and the About
// box. The window runs as the program runs it, a modal dialog, here on a
// thread of its own, given the files at its start. Run it under a desktop
// the system draws itself (frames and captions included):
//   quillet-windows-screenshots.exe OUTPUT-FOLDER
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/files/win32/wide_text_win32.h"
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

// The files of the batch, written afresh: two pages, a page cut short and
// a file that is no page.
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

std::wstring ControlText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct DialogSearch {
  const wchar_t* caption;
  HWND found = nullptr;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<DialogSearch*>(search_address);
  if (!IsWindowVisible(window) || ControlText(window) != search.caption) return TRUE;
  search.found = window;
  return FALSE;
}

// The visible window of `thread` captioned `caption`, waited for up to ten
// seconds.
HWND AwaitWindow(DWORD thread, const wchar_t* caption) {
  for (int round = 0; round < 1000; ++round) {
    DialogSearch search{caption};
    EnumThreadWindows(thread, MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(10);
  }
  return nullptr;
}

// Waits until the batch is over: its count line is in the log and the
// window takes files again.
bool AwaitBatchEnd(HWND main) {
  for (int round = 0; round < 1000; ++round) {
    const bool counted = ControlText(GetDlgItem(main, 1000)).find(L"--- Converted") != std::wstring::npos;
    if (counted && (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return true;
    Sleep(10);
  }
  return false;
}

// What is drawn is on the screen once the window has been quiet a while.
void Settle() { Sleep(500); }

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

  quillet::MainDialogSetup setup = quillet::ProgramSetup();
  // A key of its own: the user's choice of PNGs is not this program's.
  setup.settings_key = L"Software\\Quillet screenshots";
  for (const std::wstring& path : paths) setup.start_files.push_back(quillet::Utf8FromWide(path));
  std::atomic<DWORD> window_thread{0};
  std::thread window([&window_thread, &setup] {
    window_thread = GetCurrentThreadId();
    quillet::CQuilletDlg dialog(GetModuleHandleW(nullptr), std::move(setup));
    dialog.DoModal();
  });
  while (window_thread == 0) Sleep(1);
  HWND main = AwaitWindow(window_thread, L"Quillet");
  bool main_saved = false;
  bool about_saved = false;
  if (main != nullptr && AwaitBatchEnd(main)) {
    Settle();
    main_saved = quillet::SaveWindowPicture(main, output + L"\\windows-main-window.png");
    SendNotifyMessageW(main, WM_SYSCOMMAND, 0x10, 0);
    if (HWND about = AwaitWindow(window_thread, L"Info")) {
      Settle();
      about_saved = quillet::SaveWindowPicture(about, output + L"\\windows-about-box.png");
      PostMessageW(about, WM_COMMAND, IDOK, 0);
    }
  }
  if (main != nullptr) PostMessageW(main, WM_COMMAND, IDCANCEL, 0);
  window.join();

  for (const std::wstring& path : paths) DeleteFileW(path.c_str());
  for (const wchar_t* made : {L"shot-0412.bmp", L"shot-0413.bmp"}) DeleteFileW((captures + L"\\" + made).c_str());
  RemoveDirectoryW(captures.c_str());
  CoUninitialize();
  return main_saved && about_saved ? 0 : 1;
}
