// The window while a batch runs beside it: it answers, moves and paints,
// every step of the report reaches the log and the bar in order with the
// latest one in view, another drop is refused, and End, Esc or Close end
// the window only once the page in hand is finished. The test holds the
// batch after every file.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32_test_support.h"

namespace {

using namespace quillet::win32_testing;

// The log box's text at each of its paints, recorded by a procedure in
// front of its own on the window's thread.
std::mutex g_paints_mutex;
std::vector<std::wstring> g_log_paints;
WNDPROC g_log_procedure = nullptr;

LRESULT CALLBACK RecordLogPaint(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    const std::wstring text = WindowText(window);
    const std::lock_guard<std::mutex> lock(g_paints_mutex);
    g_log_paints.push_back(text);
  }
  return CallWindowProcW(g_log_procedure, window, message, wparam, lparam);
}

std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  for (const wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

class RunningBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestSettingsKey);
    quillet::MainDialogSetup setup = TestSetup(opened_);
    setup.run_batch = paced_.Runner();
    dialog_ = std::make_unique<RunningDialog>(setup);
    window_ = dialog_->window();
    ASSERT_NE(window_, nullptr);
    log_ = GetDlgItem(window_, 1000);
    bar_ = GetDlgItem(window_, 1003);
    {
      const std::lock_guard<std::mutex> lock(g_paints_mutex);
      g_log_paints.clear();
    }
    g_log_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(log_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordLogPaint)));
  }

  void TearDown() override {
    paced_.LetAll();
    dialog_.reset();
  }

  void Drop(const std::vector<std::wstring>& paths) {
    HDROP drop = MakeDrop(paths);
    ASSERT_NE(drop, nullptr);
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  }

  bool TakesFiles() const { return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0; }

  bool PaintedWith(const std::wstring& text) {
    const std::lock_guard<std::mutex> lock(g_paints_mutex);
    return std::find(g_log_paints.begin(), g_log_paints.end(), text) != g_log_paints.end();
  }

  TempFolder folder_;
  OpenedFiles opened_;
  PacedBatch paced_;
  std::unique_ptr<RunningDialog> dialog_;
  HWND window_ = nullptr;
  HWND log_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(RunningBatchTest, WindowAnswersMovesAndPaintsWhileAFileConverts) {
  ASSERT_TRUE(WriteFileBytes(folder_.File(L"a.html"), DirectPage()));
  ASSERT_TRUE(WriteFileBytes(folder_.File(L"b.html"), DirectPage()));
  Drop({folder_.File(L"a.html"), folder_.File(L"b.html")});
  ASSERT_TRUE(paced_.WaitUntilDone(1));

  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1'000, &answer), 0);
  RECT before{};
  GetWindowRect(window_, &before);
  SetWindowPos(window_, nullptr, before.left + 40, before.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT after{};
  GetWindowRect(window_, &after);
  EXPECT_EQ(after.left, before.left + 40);
  EXPECT_EQ(after.top, before.top + 30);
  {
    const std::lock_guard<std::mutex> lock(g_paints_mutex);
    g_log_paints.clear();
  }
  InvalidateRect(log_, nullptr, TRUE);
  EXPECT_TRUE(WaitFor([] {
    const std::lock_guard<std::mutex> lock(g_paints_mutex);
    return !g_log_paints.empty();
  }));
  EXPECT_FALSE(TakesFiles());

  paced_.LetAll();
  EXPECT_TRUE(WaitFor([this] { return TakesFiles(); }));
  EXPECT_TRUE(FileExists(folder_.File(L"b.bmp")));
}

TEST_F(RunningBatchTest, EveryStepReachesTheLogAndTheBarInOrder) {
  // Enough files that the report runs past the bottom of the box.
  std::vector<std::wstring> files;
  for (int i = 0; i < 12; ++i) {
    const bool page = i % 3 != 1;
    files.push_back(folder_.File((page ? L"p" : L"n") + std::to_wstring(i) + (page ? L".html" : L".txt")));
    ASSERT_TRUE(WriteFileBytes(files.back(), page ? DirectPage() : "x"));
  }
  Drop(files);

  std::wstring report = std::to_wstring(files.size()) + L" files to convert...\n\n";
  for (std::size_t done = 1; done <= files.size(); ++done) {
    const std::wstring& file = files[done - 1];
    if (file.ends_with(L".html")) {
      report += L"Converting: " + file + L"\nConverted HTML-file successfully to " +
                file.substr(0, file.size() - 4) + L"bmp.\n\n";
    } else {
      report += L"No html-file: " + file + L"\n\n";
    }
    ASSERT_TRUE(paced_.WaitUntilDone(done));
    // Held after this file: its steps are in the box and on the screen.
    const std::wstring shown = WithCrLf(report);
    EXPECT_TRUE(WaitFor([&] { return WindowText(log_) == shown; })) << "file " << done;
    EXPECT_TRUE(WaitFor([&] { return PaintedWith(shown); })) << "file " << done;
    // The bar's step may come in just after the text's.
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(bar_, PBM_GETPOS, 0, 0) == static_cast<LRESULT>(done); }))
        << "file " << done;
    EXPECT_EQ(SendMessageW(bar_, PBM_GETRANGE, FALSE, 0), static_cast<LRESULT>(files.size()));
    // The latest line with text is in view.
    const auto latest = static_cast<int>(SendMessageW(log_, EM_GETLINECOUNT, 0, 0)) - 3;
    POINTL at{};
    SendMessageW(log_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at),
                 SendMessageW(log_, EM_LINEINDEX, static_cast<WPARAM>(latest), 0));
    RECT view{};
    GetClientRect(log_, &view);
    EXPECT_TRUE(at.y >= 0 && at.y < view.bottom) << "file " << done << " at " << at.y;
    paced_.Let(1);
  }

  ASSERT_TRUE(WaitFor([this] { return TakesFiles(); }));
  // Four of the twelve are no pages: the first of them stands at the top.
  report += L"\n--- Converted 8 of 12 files! ---";
  EXPECT_EQ(WindowText(log_), WithCrLf(report));
  EXPECT_EQ(SendMessageW(log_, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
}

TEST_F(RunningBatchTest, AnotherDropIsRefusedWhileABatchRuns) {
  ASSERT_TRUE(WriteFileBytes(folder_.File(L"first.html"), DirectPage()));
  ASSERT_TRUE(WriteFileBytes(folder_.File(L"second.html"), DirectPage()));
  Drop({folder_.File(L"first.html")});
  ASSERT_TRUE(paced_.WaitUntilDone(1));
  // The shell shows at once that nothing can be dropped here.
  EXPECT_FALSE(TakesFiles());
  ASSERT_TRUE(WaitFor([this] { return WindowText(log_).find(L"Converted HTML-file") != std::wstring::npos; }));
  const std::wstring log = WindowText(log_);

  // A drop that arrives all the same is refused.
  Drop({folder_.File(L"second.html")});
  paced_.LetAll();
  ASSERT_TRUE(WaitFor([this] { return TakesFiles(); }));
  EXPECT_EQ(WindowText(log_), log + L"\r\n--- Converted 1 of 1 files! ---");
  EXPECT_FALSE(FileExists(folder_.File(L"second.bmp")));

  // Once the batch is over the window takes files again.
  Drop({folder_.File(L"second.html")});
  EXPECT_TRUE(WaitFor([this] { return FileExists(folder_.File(L"second.bmp")) && TakesFiles(); }));
}

enum class Ending { Esc, End, Close };

struct EndingCase {
  const char* name;
  Ending ending;
  INT_PTR result;
};

class EndingMidBatchTest : public RunningBatchTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingMidBatchTest, EndsOnceThePageInHandIsFinished) {
  std::vector<std::wstring> pages;
  for (const wchar_t* name : {L"p1.html", L"p2.html", L"p3.html"}) {
    pages.push_back(folder_.File(name));
    ASSERT_TRUE(WriteFileBytes(pages.back(), DirectPage()));
  }
  Drop(pages);
  ASSERT_TRUE(paced_.WaitUntilDone(1));
  switch (GetParam().ending) {
    case Ending::Esc:
      PostMessageW(FocusOf(dialog_->thread()), WM_KEYDOWN, VK_ESCAPE, 0);
      break;
    case Ending::End:
      SendMessageW(GetDlgItem(window_, IDOK), BM_CLICK, 0, 0);
      break;
    case Ending::Close:
      PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  // The window has had the ending, and stays while the page is in hand.
  SendMessageW(window_, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_FALSE(dialog_->WaitForEnd(200).has_value());

  paced_.Let(1);
  EXPECT_EQ(dialog_->WaitForEnd(), std::optional<INT_PTR>(GetParam().result));
  std::string bitmap;
  ASSERT_TRUE(ReadFileBytes(folder_.File(L"p1.bmp"), bitmap));
  EXPECT_EQ(bitmap.size(), kDirectPageBitmapSize);
  EXPECT_EQ(FolderEntries(folder_.path()),
            (std::vector<std::wstring>{L"p1.bmp", L"p1.html", L"p2.html", L"p3.html"}));
}

INSTANTIATE_TEST_SUITE_P(EscEndAndClose, EndingMidBatchTest,
                         ::testing::Values(EndingCase{"Esc", Ending::Esc, IDCANCEL},
                                           EndingCase{"End", Ending::End, IDOK},
                                           EndingCase{"Close", Ending::Close, IDCANCEL}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
