// Dropping files onto the main window: a WM_DROPFILES with a drop built as
// the shell builds it. The report in the log box, failures in their
// colour, the progress bar, the lines left in view, the bitmaps written
// and the repaints on the way.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32_test_support.h"
#include "window_win32/dropped_files.h"
#include "window_win32/quillet_dlg.h"

namespace {

using namespace quillet::win32_testing;

// The box's lines, split at CR LF.
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, L"\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// A scroll request the log box received, and the line it was at then.
struct Scroll {
  LRESULT from_line;
  LPARAM lines;
};

// How the box was told to scroll, recorded by putting a window procedure
// in front of its own. The procedure runs on the window's thread, the test
// reads on its own.
std::mutex g_scrolls_mutex;
std::vector<Scroll> g_scrolls;
WNDPROC g_log_procedure = nullptr;

LRESULT CALLBACK RecordLogScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == EM_LINESCROLL) {
    const Scroll scroll{SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0), lparam};
    const std::lock_guard<std::mutex> lock(g_scrolls_mutex);
    g_scrolls.push_back(scroll);
  }
  return CallWindowProcW(g_log_procedure, window, message, wparam, lparam);
}

class DropFilesTest : public OpenMainDialog {
 protected:
  void SetUp() override {
    OpenMainDialog::SetUp();
    log_ = GetDlgItem(window_, 1000);
    bar_ = GetDlgItem(window_, 1003);
    Record();
  }

  // Drops `paths` as the shell does and waits until the batch is over:
  // the window takes files again.
  void Drop(const std::vector<std::wstring>& paths) {
    HDROP drop = MakeDrop(paths);
    ASSERT_NE(drop, nullptr);
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ASSERT_TRUE(WaitFor([this] { return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }));
  }

  // Line `line` stands at the top: the box was told to scroll from its
  // first line by `line`. How far it goes is the control's: one that
  // keeps its last page full stops there, so what is checked of the view
  // is that the line is in it.
  void ExpectLineAtTheTop(int line) {
    std::vector<Scroll> scrolls;
    {
      const std::lock_guard<std::mutex> lock(g_scrolls_mutex);
      scrolls = g_scrolls;
    }
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].from_line, 0);
    EXPECT_EQ(scrolls[0].lines, line);
    const auto first_visible = static_cast<int>(SendMessageW(log_, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_LE(first_visible, line);
    EXPECT_TRUE(LineIsInView(line));
  }

  // The last five lines of a report stand at the top, the count among them.
  void ExpectLastLinesAtTheTop(int lines) {
    EXPECT_EQ(SendMessageW(log_, EM_GETLINECOUNT, 0, 0), lines);
    ExpectLineAtTheTop(lines - 5);
    EXPECT_TRUE(LineIsInView(lines - 1));
  }

  bool LineIsInView(int line) {
    POINTL start{};
    const LRESULT line_start = SendMessageW(log_, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    SendMessageW(log_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&start), line_start);
    RECT view{};
    GetClientRect(log_, &view);
    return start.y >= 0 && start.y < view.bottom;
  }

  // Whether line `line` of the box is shown in the failures' colour; every
  // character of a line has the colour of its first.
  bool InFailureColour(int line) {
    const auto start = static_cast<LONG>(SendMessageW(log_, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    SendMessageW(log_, EM_SETSEL, start, start + 1);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(log_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return (format.dwEffects & CFE_AUTOCOLOR) == 0 && format.crTextColor == RGB(192, 0, 0);
  }

  void Record() {
    ForgetScrolls();
    g_log_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(log_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordLogScroll)));
  }

  void ForgetScrolls() {
    const std::lock_guard<std::mutex> lock(g_scrolls_mutex);
    g_scrolls.clear();
  }

  TempFolder folder_;
  HWND log_ = nullptr;
  HWND bar_ = nullptr;
};

// A folder nested deep enough that a page in it has a path of more than
// 259 characters; each name stays within what a folder name may hold.
std::wstring MakeDeepFolder(const std::wstring& base) {
  std::wstring folder = base;
  for (wchar_t letter : {L'x', L'y'}) {
    folder += L"\\" + std::wstring(120, letter);
    CreateDirectoryW(LongForm(folder).c_str(), nullptr);
  }
  return folder;
}

TEST_F(DropFilesTest, ReportsEveryFileAndConvertsThePages) {
  const std::wstring deep = MakeDeepFolder(folder_.path());
  const std::wstring page = folder_.File(L"shot.html");
  const std::wstring upper = folder_.File(L"SHOT2.HTML");
  const std::wstring htm = folder_.File(L"shot3.htm");
  const std::wstring broken = folder_.File(L"broken.html");
  const std::wstring missing = folder_.File(L"missing.html");
  const std::wstring named = folder_.File(L"\u00dcbersicht \u03a9 \u65e5\u672c.html");
  const std::wstring long_page = deep + L"\\long.html";
  ASSERT_GT(long_page.size(), 259u);
  for (const std::wstring& path : {page, upper, htm, named, long_page}) {
    ASSERT_TRUE(WriteFileBytes(path, DirectPage()));
  }
  ASSERT_TRUE(WriteFileBytes(broken, "4\n0\n0\n"));

  Drop({page, upper, htm, broken, missing, named, long_page});

  const std::vector<std::wstring> expected = {
      L"7 files to convert...",
      L"",
      L"Converting: " + page,
      L"Converted HTML-file successfully to " + folder_.File(L"shot.bmp") + L".",
      L"",
      L"No html-file: " + upper,
      L"",
      L"No html-file: " + htm,
      L"",
      L"Converting: " + broken,
      L"Error: Only 3 values, a capture page needs at least 9: " + broken,
      L"",
      L"Converting: " + missing,
      L"Error: Couldn't open HTML-file: " + missing,
      L"",
      L"Converting: " + named,
      L"Converted HTML-file successfully to " + folder_.File(L"\u00dcbersicht \u03a9 \u65e5\u672c.bmp") + L".",
      L"",
      L"Converting: " + long_page,
      L"Converted HTML-file successfully to " + deep + L"\\long.bmp.",
      L"",
      L"",
      L"--- Converted 3 of 7 files! ---",
  };
  EXPECT_EQ(Lines(WindowText(log_)), expected);

  PBRANGE range{};
  SendMessageW(bar_, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 7);
  EXPECT_EQ(SendMessageW(bar_, PBM_GETPOS, 0, 0), 7);

  // The first failure stands at the top, plainly in view at the end.
  EXPECT_EQ(SendMessageW(log_, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(expected.size()));
  ExpectLineAtTheTop(5);
  EXPECT_GT(SendMessageW(log_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  for (std::size_t line = 0; line < expected.size(); ++line) {
    if (expected[line].empty()) continue;
    const bool failure = expected[line].starts_with(L"Error: ") || expected[line].starts_with(L"No html-file: ");
    EXPECT_EQ(InFailureColour(static_cast<int>(line)), failure) << "line " << line;
  }

  std::string bitmap;
  for (const std::wstring& written : {folder_.File(L"shot.bmp"), folder_.File(L"\u00dcbersicht \u03a9 \u65e5\u672c.bmp"),
                                      deep + L"\\long.bmp"}) {
    ASSERT_TRUE(ReadFileBytes(written, bitmap)) << "no bitmap";
    ASSERT_EQ(bitmap.size(), kDirectPageBitmapSize);
    EXPECT_EQ(bitmap.substr(54), std::string("\x0a\x14\x1e\x28\x32\x3c\x00\x00", 8));
  }
  const std::vector<std::wstring> entries = {
      L"SHOT2.HTML", L"broken.html", L"shot.bmp", L"shot.html", L"shot3.htm", std::wstring(120, L'x'),
      L"\u00dcbersicht \u03a9 \u65e5\u672c.bmp", L"\u00dcbersicht \u03a9 \u65e5\u672c.html"};
  std::vector<std::wstring> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(FolderEntries(folder_.path()), sorted);
}

TEST_F(DropFilesTest, SinglePageEndsWithOneOfOne) {
  const std::wstring page = folder_.File(L"one.html");
  ASSERT_TRUE(WriteFileBytes(page, DirectPage()));
  Drop({page});
  const std::vector<std::wstring> expected = {
      L"1 files to convert...",  L"", L"Converting: " + page,
      L"Converted HTML-file successfully to " + folder_.File(L"one.bmp") + L".",
      L"", L"", L"--- Converted 1 of 1 files! ---",
  };
  EXPECT_EQ(Lines(WindowText(log_)), expected);
  ExpectLastLinesAtTheTop(7);
  EXPECT_EQ(SendMessageW(bar_, PBM_GETPOS, 0, 0), 1);
}

TEST_F(DropFilesTest, NewDropReplacesTheLogAndResetsTheBar) {
  const std::wstring first = folder_.File(L"first.txt");
  const std::wstring second = folder_.File(L"second.txt");
  Drop({first, second});
  ForgetScrolls();
  Drop({second});
  const std::vector<std::wstring> expected = {
      L"1 files to convert...", L"", L"No html-file: " + second, L"", L"", L"--- Converted 0 of 1 files! ---",
  };
  EXPECT_EQ(Lines(WindowText(log_)), expected);
  PBRANGE range{};
  SendMessageW(bar_, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iHigh, 1);
  EXPECT_EQ(SendMessageW(bar_, PBM_GETPOS, 0, 0), 1);
  // The whole report fits the box: it stays at the top, failure and count
  // in view.
  {
    const std::lock_guard<std::mutex> lock(g_scrolls_mutex);
    EXPECT_TRUE(g_scrolls.empty());
  }
  EXPECT_EQ(SendMessageW(log_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_TRUE(LineIsInView(2));
  EXPECT_TRUE(LineIsInView(5));
}

// A failure a few lines before the count: the count line stands at the
// bottom of the box, the failure above it, both in view.
TEST_F(DropFilesTest, FirstFailureAndCountLineAreBothInView) {
  std::vector<std::wstring> paths;
  for (const wchar_t* name : {L"p1.html", L"p2.html", L"p3.html"}) {
    paths.push_back(folder_.File(name));
    ASSERT_TRUE(WriteFileBytes(paths.back(), DirectPage()));
  }
  paths.push_back(folder_.File(L"missing.html"));
  Drop(paths);
  ASSERT_EQ(SendMessageW(log_, EM_GETLINECOUNT, 0, 0), 16);
  EXPECT_EQ(Lines(WindowText(log_))[12], L"Error: Couldn't open HTML-file: " + paths[3]);
  EXPECT_GT(SendMessageW(log_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  for (const int line : {11, 12, 15}) EXPECT_TRUE(LineIsInView(line)) << "line " << line;
}

// A Rich Edit control takes 32767 characters unless told otherwise; a drop
// of many files reports far more, and every line of it must be there.
TEST_F(DropFilesTest, LongReportIsKeptWhole) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < 300; ++i) paths.push_back(folder_.File(std::wstring(150, L'n') + std::to_wstring(i) + L".txt"));
  Drop(paths);
  const std::vector<std::wstring> lines = Lines(WindowText(log_));
  ASSERT_EQ(lines.size(), 2u + 300u * 2u + 2u);
  EXPECT_EQ(lines[2 + 299 * 2], L"No html-file: " + paths[299]);
  EXPECT_EQ(lines.back(), L"--- Converted 0 of 300 files! ---");
  EXPECT_GT(WindowText(log_).size(), 32767u);
}

// The shell's list, read back: every path whole, in the shell's order,
// in UTF-8; a lone surrogate, which a Windows name may hold, in its
// three-byte form so that it finds the same file again.
TEST(DroppedPathsTest, EveryPathIsReadWholeInUtf8) {
  const std::wstring long_path = L"C:\\caps\\" + std::wstring(300, L'a') + L".html";
  const std::vector<std::wstring> dropped = {
      L"C:\\caps\\shot.html", long_path, L"C:\\caps\\\u00fc\u65e5.html", std::wstring(L"C:\\x\xD800y.html"), L"D:\\"};
  const std::vector<std::string> expected = {
      "C:\\caps\\shot.html", "C:\\caps\\" + std::string(300, 'a') + ".html", "C:\\caps\\\xc3\xbc\xe6\x97\xa5.html",
      "C:\\x\xed\xa0\x80y.html", "D:\\"};
  HDROP drop = MakeDrop(dropped);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(quillet::DroppedPaths(drop), expected);
  DragFinish(drop);
}

}  // namespace
