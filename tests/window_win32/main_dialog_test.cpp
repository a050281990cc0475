// The main window as the program runs it, a modal dialog built by the
// system from template 102: its frame, the welcome text, where it opens,
// its icon and how it ends. Where each control stands is the layout
// test's.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include "win32_test_support.h"
#include "window_win32/quillet_dlg.h"

namespace {

using namespace quillet::win32_testing;

// Compared character for character, so the run of blanks in the first line and each CR LF count
// too.
const std::wstring kWelcome =
    L"Drag & Drop some files onto the window to convert them!                   \r\n"
    L"The converted files are saved in the same folder as the input files and\r\n"
    L"they have thesame name.\r\n"
    L"\r\n"
    L"By the Quillet developers";

using MainDialogTest = OpenMainDialog;

TEST_F(MainDialogTest, LogBoxHoldsTheWelcomeText) { EXPECT_EQ(WindowText(GetDlgItem(window_, 1000)), kWelcome); }

TEST_F(MainDialogTest, WindowIsFixedSizeOnTopAndTakesFiles) {
  EXPECT_EQ(WindowText(window_), L"Quillet");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  EXPECT_EQ(style & wanted, wanted) << std::hex << style;
  // Here a single set bit fails the test, since either one would give the user a way to resize the
  // window.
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
  // The sum of two opposite edges is twice the centre, which avoids halving. One pixel is allowed
  // for odd remainders: a frame 501 wide on an area from 0 to 1920 may stand at 709 to 1210, and
  // 1919 differs from 1920 by 1.
  EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 1);
  // Focus is looked up by the dialog's thread, because GetFocus answers only for the calling
  // thread's message queue.
  EXPECT_EQ(FocusOf(dialog_->thread()), GetDlgItem(window_, IDOK));
}

TEST_F(MainDialogTest, ProgressStartsEmpty) {
  HWND bar = GetDlgItem(window_, 1003);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
}

TEST_F(MainDialogTest, IconIsTheWindowsAndTheDragImage) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(SendMessageW(window_, WM_GETICON, ICON_SMALL, 0), 0);
  // The drag image must be the very handle of the big icon, not merely a similar picture.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window_, WM_QUERYDRAGICON, 0, 0)), icon);
}

TEST_F(MainDialogTest, MinimizesAndComesBack) {
  SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitFor([this] { return IsIconic(window_) != FALSE; }));
  SendMessageW(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitFor([this] { return IsIconic(window_) == FALSE; }));
  // The log must come through minimizing and restoring unchanged.
  EXPECT_EQ(WindowText(GetDlgItem(window_, 1000)), kWelcome);
}

// The ways a user ends the program: "End", Enter and Esc through the
// dialog's own loop, which hands keys to the dialog manager, and Close.
enum class Way { ClickEnd, Key, SysCommand };

// `code` is a virtual key for Way::Key and a system command for Way::SysCommand; Way::ClickEnd
// ignores it. `result` is the value the dialog must end with.
struct EndingCase {
  const char* name;
  Way way;
  WPARAM code;
  INT_PTR result;
};

class EndingTest : public MainDialogTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsTheDialog) {
  const EndingCase& ending = GetParam();
  switch (ending.way) {
    case Way::ClickEnd:
      // The button gets the click directly, so this case does not depend on where the focus is.
      SendMessageW(GetDlgItem(window_, IDOK), BM_CLICK, 0, 0);
      break;
    case Way::Key:
      // Posted to the focused control, as a real key press would be. A sent message would skip the
      // dialog's loop, and the dialog manager would never turn Enter into IDOK or Esc into
      // IDCANCEL.
      PostMessageW(FocusOf(dialog_->thread()), WM_KEYDOWN, ending.code, 0);
      break;
    case Way::SysCommand:
      PostMessageW(window_, WM_SYSCOMMAND, ending.code, 0);
      break;
  }
  // The expected value is wrapped in an optional, so a dialog that is still running when the wait
  // gives up, which yields an empty one, fails as well.
  EXPECT_EQ(dialog_->WaitForEnd(), std::optional<INT_PTR>(ending.result));
  EXPECT_FALSE(IsWindow(window_));
}

// The last argument names each case after its `name`, so a failure reads "Esc" instead of an
// index. Test names allow only letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(
    EndEnterEscAndClose, EndingTest,
    ::testing::Values(EndingCase{"End", Way::ClickEnd, 0, IDOK}, EndingCase{"Enter", Way::Key, VK_RETURN, IDOK},
                      EndingCase{"Esc", Way::Key, VK_ESCAPE, IDCANCEL},
                      EndingCase{"Close", Way::SysCommand, SC_CLOSE, IDCANCEL}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
