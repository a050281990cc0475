// The log after a batch: which lines are failures, a double-click on a
// written file's line opens that file (and nothing else does), and the
// context menu copies the whole report.
#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32_test_support.h"
#include "conversion/report_text.h"
#include "window_win32/report_lines.h"

namespace {

using namespace quillet::win32_testing;

// A line is judged by how it begins: the third and fourth cases carry the failure words inside a
// path and must still come out as false.
TEST(ReportLinesTest, FailuresAreErrorsAndFilesThatAreNoPages) {
  const struct {
    const char* line;
    bool failure;
  } cases[] = {
      {"Error: Couldn't open HTML-file: C:\\a.html", true},
      {"No html-file: C:\\notes.txt", true},
      {"Converting: C:\\Error: x.html", false},
      {"Converted HTML-file successfully to C:\\No html-file: x.bmp.", false},
      {"3 files to convert...", false},
      {"--- Converted 1 of 3 files! ---", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(quillet::IsFailureLine(c.line), c.failure) << c.line;
}

// The six lines make three runs. A blank line stays with the run before it, so the two failures,
// with a blank line between them, form one run and not two.
TEST(ReportLinesTest, RunsAreWholeLinesOfOneKindWithBlankLinesKept) {
  const std::string text =
      "Converting: a.html\nError: Couldn't open HTML-file: a.html\n\nNo html-file: b.txt\n\nConverting: c.html\n";
  const std::vector<quillet::LogRun> runs = quillet::SplitIntoRuns(text);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Converting: a.html\n");
  EXPECT_FALSE(runs[0].failure);
  EXPECT_EQ(runs[1].text, "Error: Couldn't open HTML-file: a.html\n\nNo html-file: b.txt\n\n");
  EXPECT_TRUE(runs[1].failure);
  EXPECT_EQ(runs[2].text, "Converting: c.html\n");
  // A blank line at the very start has no run before it, so it must join the line after it instead
  // of standing alone.
  EXPECT_EQ(quillet::SplitIntoRuns("\n--- Converted 0 of 1 files! ---").size(), 1u);
}

class LogBoxTest : public OpenMainDialog {
 protected:
  void SetUp() override {
    OpenMainDialog::SetUp();
    log_ = GetDlgItem(window_, 1000);
  }

  // The window gives up WS_EX_ACCEPTFILES while a batch runs, so the style's return marks the end
  // of the batch. This needs the style to be gone by the time the send returns, or the wait would
  // end at once. A timeout fails the test but leaves only this helper, and the caller goes on.
  void DropAndWait(const std::vector<std::wstring>& paths) {
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    ASSERT_TRUE(WaitFor([this] { return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }));
  }

  // A double-click of the left button on line `line`, as the mouse makes it.
  void DoubleClickLine(int line) {
    // EM_LINESCROLL counts from the present view, so the first send goes far up to reach the top;
    // from there the second can take the line's number as its distance.
    SendMessageW(log_, EM_LINESCROLL, 0, -1000);
    SendMessageW(log_, EM_LINESCROLL, 0, line);
    POINTL at{};
    // A rich edit control fills a POINTL given in wparam and takes the character index in lparam,
    // unlike the plain edit control, which returns the point.
    SendMessageW(log_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                 SendMessageW(log_, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    // Three pixels in from the character's top left corner, so that the click falls on the line
    // and not on its edge.
    const LPARAM where = MAKELPARAM(at.x + 3, at.y + 3);
    SendMessageW(log_, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(log_, WM_LBUTTONUP, 0, where);
    SendMessageW(log_, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    SendMessageW(log_, WM_LBUTTONUP, 0, where);
  }

  bool OnTop() const { return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

  TempFolder folder_;
  HWND log_ = nullptr;
};

TEST_F(LogBoxTest, DoubleClickOpensOnlyTheFilesTheBatchWrote) {
  const std::wstring page = folder_.File(L"shot.html");
  // The name holds the words of a success line. Its own report line must still open nothing, so a
  // search for those words anywhere in a line would fail here.
  const std::wstring forged = folder_.File(L"Converted HTML-file successfully to shot.bmp.txt");
  // Never written to disk, so its conversion fails and gives the Error line.
  const std::wstring missing = folder_.File(L"missing.html");
  ASSERT_TRUE(WriteFileBytes(page, DirectPage()));
  DropAndWait({page, forged, missing});
  // 0 count, 2 Converting, 3 Converted, 5 No html-file, 7 Converting,
  // 8 Error, 11 the count.
  for (const int line : {0, 2, 5, 7, 8, 11}) {
    DoubleClickLine(line);
    EXPECT_TRUE(opened_.Files().empty()) << "line " << line;
  }
  EXPECT_TRUE(OnTop());
  DoubleClickLine(3);
  // Comparing the whole list also shows that the file was opened just once, and that the earlier
  // clicks left nothing behind.
  EXPECT_EQ(opened_.Files(), std::vector<std::wstring>{folder_.File(L"shot.bmp")});
  // The viewer comes up in front; the window is on top again once the
  // user comes back to it.
  EXPECT_FALSE(OnTop());
  SendMessageW(window_, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_TRUE(OnTop());
}

TEST_F(LogBoxTest, ContextMenuCopiesTheWholeReport) {
  const std::wstring page = folder_.File(L"shot.html");
  ASSERT_TRUE(WriteFileBytes(page, DirectPage()));
  DropAndWait({page, folder_.File(L"notes.txt")});
  const std::wstring report = WindowText(log_);
  ASSERT_NE(report.find(L"--- Converted 1 of 2 files! ---"), std::wstring::npos);

  RECT box{};
  GetWindowRect(log_, &box);
  // Posted, because a popup menu runs its own message loop and a send could block until the menu
  // closed. WM_CONTEXTMENU takes screen coordinates, hence GetWindowRect.
  PostMessageW(log_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(log_), MAKELPARAM(box.left + 20, box.top + 20));
  HWND menu_window = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    // "#32768" is the system's class for menu windows. Such a window can exist before it is shown,
    // so both are waited for.
    menu_window = FindWindowW(L"#32768", nullptr);
    return menu_window != nullptr && IsWindowVisible(menu_window);
  }));
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  wchar_t text[64] = {};
  GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&Copy the whole report");
  // Down selects the only item and Return chooses it. Both are posted so that the menu's own loop
  // picks them up.
  PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(menu_window); }));

  std::wstring copied;
  EXPECT_TRUE(WaitFor([&] {
    // Opening fails while another window holds the clipboard, so that counts as "not yet" and is
    // tried again. The data handle stays the clipboard's: it is unlocked, not freed.
    if (!OpenClipboard(nullptr)) return false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      copied = static_cast<const wchar_t*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return copied == report;
  })) << "copied: " << copied.size() << " characters";
}

}  // namespace
