// Files given to the program at its start (dropped on its icon, Open with,
// Send to, or typed after its name) are converted at once, as a drop of
// those files: the command line as the shell splits it, the window given
// them, and quillet.exe itself started with them.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/files/win32/wide_text_win32.h"
#include "win32_test_support.h"
#include "window_win32/dropped_files.h"

namespace {

using namespace quillet::win32_testing;

// The program's own name is dropped, quoted or not, and quotes keep a path with blanks whole.
// Results are UTF-8: in the last case U+00FC becomes C3 BC and U+65E5 becomes E6 97 A5.
TEST(FilesGivenAtStartTest, EveryArgumentAfterTheProgramsName) {
  const struct {
    const wchar_t* command_line;
    std::vector<std::string> files;
  } cases[] = {
      {L"quillet.exe", {}},
      {L"\"C:\\Program Files\\quillet.exe\" C:\\caps\\a.html", {"C:\\caps\\a.html"}},
      {L"quillet.exe \"C:\\my caps\\a b.html\" b.txt", {"C:\\my caps\\a b.html", "b.txt"}},
      {L"quillet.exe C:\\caps\\\u00fc\u65e5.html", {"C:\\caps\\\xc3\xbc\xe6\x97\xa5.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(quillet::FilesGivenAtStart(c.command_line), c.files);
}

TEST(FilesGivenAtStartTest, WindowConvertsThemAtOnceAsADrop) {
  TempFolder folder;
  const std::wstring page = folder.File(L"a.html");
  ASSERT_TRUE(WriteFileBytes(page, DirectPage()));
  OpenedFiles opened;
  quillet::MainDialogSetup setup = TestSetup(opened);
  // The files are part of the setup, so they must be in place before the dialog is constructed.
  // b.txt is never written: it counts among the two files but not among the converted.
  setup.start_files = {quillet::Utf8FromWide(page), quillet::Utf8FromWide(folder.File(L"b.txt"))};
  RunningDialog dialog(setup);
  ASSERT_NE(dialog.window(), nullptr);
  HWND log = dialog.Item(1000);
  EXPECT_TRUE(WaitFor([&] { return WindowText(log).ends_with(L"--- Converted 1 of 2 files! ---"); }));
  // With start position 0, rfind can match only at the beginning, so this asks whether the log
  // starts with that text.
  EXPECT_EQ(WindowText(log).rfind(L"2 files to convert...\r\n\r\nConverting: " + page + L"\r\n", 0), 0u);
  EXPECT_TRUE(FileExists(folder.File(L"a.bmp")));
}

// quillet.exe stands beside the test program.
std::wstring ProgramPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // The +1 keeps the last backslash: "C:\out\tests.exe" gives "C:\out\" and then the program's
  // name.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"quillet.exe";
}

// A control's text, asked of it by message: GetWindowText does not ask a
// window of another process.
std::wstring ControlText(HWND control) {
  // One character more than the text, because WM_GETTEXT counts the closing null in the buffer
  // size but not in its result. For "abc" the buffer holds 4, the message returns 3, and the
  // resize drops the null.
  std::wstring text(static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const auto length = SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Carries the process to look for into EnumWindows and the window found back out.
struct MainOfProcess {
  DWORD process;
  HWND found = nullptr;
};

BOOL CALLBACK MatchMain(HWND window, LPARAM search_address) {
  auto& search = *reinterpret_cast<MainOfProcess*>(search_address);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // TRUE goes on to the next window; FALSE below ends the enumeration at the first match.
  if (process != search.process || !IsWindowVisible(window) || WindowText(window) != L"Quillet") return TRUE;
  search.found = window;
  return FALSE;
}

TEST(ProgramTest, QuilletExeConvertsTheFilesOnItsCommandLineAndEndsWithEnd) {
  TempFolder folder;
  const std::wstring page = folder.File(L"shot one.html");
  ASSERT_TRUE(WriteFileBytes(page, DirectPage()));
  // Both paths are quoted because they may hold blanks, as "shot one.html" does. CreateProcessW
  // may write to the command line, so it gets a buffer of its own and not a literal.
  std::wstring command_line = L"\"" + ProgramPath() + L"\" \"" + page + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &started));
  MainOfProcess search{started.dwProcessId};
  EXPECT_TRUE(WaitFor([&] {
    // Enumerated afresh on each try, since the new process needs time to show its window.
    EnumWindows(MatchMain, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }));
  if (search.found != nullptr) {
    HWND log = GetDlgItem(search.found, 1000);
    EXPECT_TRUE(WaitFor([&] { return ControlText(log).ends_with(L"--- Converted 1 of 1 files! ---"); }))
        << quillet::Utf8FromWide(ControlText(log));
    EXPECT_TRUE(FileExists(folder.File(L"shot one.bmp")));
    // IDOK is the command of "End". Posting it keeps the test from waiting inside the other
    // process while that closes.
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);
  }
  // Not fatal, so that the cleanup below is reached even when the program hangs.
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 10'000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed query cannot pass for a clean exit.
  DWORD exit_code = 1;
  GetExitCodeProcess(started.hProcess, &exit_code);
  EXPECT_EQ(exit_code, 0u);
  // STILL_ACTIVE is what a process that has not ended reports; it is stopped here so that it does
  // not outlive the test.
  if (exit_code == STILL_ACTIVE) TerminateProcess(started.hProcess, 1);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace
