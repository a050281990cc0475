// The main window as the system builds it from template 102: its controls,
// its frame, the welcome text, where it opens, its icon and how it ends.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include "expected_controls.h"
#include "win32_test_support.h"
#include "window_win32/quillet_dlg.h"

namespace {

using namespace quillet::win32_testing;

const std::wstring kWelcome =
    L"Drag & Drop some files onto the window to convert them!                   \r\n"
    L"The converted files are saved in the same folder as the input files and\r\n"
    L"they have thesame name.\r\n"
    L"\r\n"
    L"By the Quillet developers";

// Border and scroll bars are left out of the styles: the log box shows its
// scroll bars only while the text needs them, and both controls draw the
// border themselves.
const ExpectedControl kMainControls[] = {
    {1, L"Button", L"End", 116, 150, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {-1, L"Button", L"Drag && Drop files here", 7, 2, 269, 32, BS_GROUPBOX | BS_CENTER},
    {1000, L"RichEdit20W", L"", 7, 60, 269, 83,
     ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_TABSTOP},
    {1003, L"msctls_progress32", L"", 7, 41, 269, 13, PBS_SMOOTH},
};

using MainDialogTest = OpenMainDialog;

TEST_F(MainDialogTest, ControlsComeFromTheTemplate) {
  // The log box holds the welcome text; the table's empty text is for the
  // template, so it is compared apart.
  std::vector<ExpectedControl> expected(std::begin(kMainControls), std::end(kMainControls));
  expected[2].text = kWelcome.c_str();
  ExpectControls(window_, expected);
}

TEST_F(MainDialogTest, WindowIsFixedSizeOnTopAndTakesFiles) {
  EXPECT_EQ(WindowText(window_), L"Quillet");
  RECT client{};
  GetClientRect(window_, &client);
  const RECT expected = DialogUnitsToPixels(window_, 0, 0, 283, 169);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  EXPECT_EQ(style & wanted, wanted) << std::hex << style;
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u) << std::hex << style;
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  const DWORD wanted_extended = WS_EX_APPWINDOW | WS_EX_ACCEPTFILES | WS_EX_TOPMOST;
  EXPECT_EQ(extended & wanted_extended, wanted_extended) << std::hex << extended;
}

TEST_F(MainDialogTest, OpensCentredOnTheWorkAreaWithFocusOnEnd) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT frame{};
  GetWindowRect(window_, &frame);
  const RECT& area = monitor.rcWork;
  EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 1);
  EXPECT_EQ(GetFocus(), GetDlgItem(window_, IDOK));
}

TEST_F(MainDialogTest, ProgressStartsEmpty) {
  HWND bar = GetDlgItem(window_, 1003);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
}

TEST_F(MainDialogTest, IconIsTheWindowsAndTheDragImage) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(SendMessageW(window_, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window_, WM_QUERYDRAGICON, 0, 0)), icon);
  EXPECT_EQ(dialog_.OnQueryDragIcon(), icon);
}

TEST_F(MainDialogTest, MinimizedWindowPaintsItsIcon) {
  SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  PumpMessages();
  ASSERT_TRUE(IsIconic(window_));
  InvalidateRect(window_, nullptr, TRUE);
  EXPECT_TRUE(dialog_.OnPaint());
  SendMessageW(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  ASSERT_FALSE(IsIconic(window_));
  EXPECT_FALSE(dialog_.OnPaint());  // an open window is painted as a dialog
}

// The ways a user ends the program: "End", Enter and Esc through the
// dialog manager as the message loop hands keys to it, and Close.
enum class Way { ClickEnd, Key, SysCommand };

struct EndingCase {
  const char* name;
  Way way;
  WPARAM code;
};

class EndingTest : public MainDialogTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsTheDialog) {
  const EndingCase& ending = GetParam();
  switch (ending.way) {
    case Way::ClickEnd:
      SendMessageW(GetDlgItem(window_, IDOK), BM_CLICK, 0, 0);
      break;
    case Way::Key: {
      MSG key{GetFocus(), WM_KEYDOWN, ending.code, 0, 0, {}};
      EXPECT_TRUE(IsDialogMessageW(window_, &key));
      break;
    }
    case Way::SysCommand:
      SendMessageW(window_, WM_SYSCOMMAND, ending.code, 0);
      break;
  }
  PumpMessages();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(dialog_.GetSafeHwnd(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EndEnterEscAndClose, EndingTest,
    ::testing::Values(EndingCase{"End", Way::ClickEnd, 0}, EndingCase{"Enter", Way::Key, VK_RETURN},
                      EndingCase{"Esc", Way::Key, VK_ESCAPE}, EndingCase{"Close", Way::SysCommand, SC_CLOSE}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
