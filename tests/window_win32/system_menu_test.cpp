// The About entry in the window's real system menu, and the commands that
// reach OnSysCommand: the entry opens the About box over the main window,
// every other command is the system's.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "expected_controls.h"
#include "win32_test_support.h"
#include "window_win32/quillet_dlg.h"
#include "window_win32/resource_text.h"
#include "window_win32/system_menu.h"

namespace {

using namespace quillet::win32_testing;

const std::wstring kAboutEntry = L"&Info \u00fcber Quillet...";
constexpr UINT kAboutCommand = 0x10;

const ExpectedControl kAboutControls[] = {
    {-1, L"Static", L"Quillet", 7, 14, 114, 8, SS_NOPREFIX},
    {-1, L"Static", L"By the Quillet developers", 7, 26, 114, 8, 0},
    {-1, L"Static", L"Converts the html files of a game server's screen-capture add-on into the final image.", 7, 41,
     135, 25, 0},
    {1, L"Button", L"OK", 92, 69, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};

struct MenuItem {
  bool separator;
  UINT id;
  std::wstring text;
};

MenuItem ItemAt(HMENU menu, int position) {
  wchar_t text[256] = {};
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
  item.dwTypeData = text;
  item.cch = 256;
  GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
  return {(item.fType & MFT_SEPARATOR) != 0, item.wID, text};
}

// The About box, as a timer found it while it was open, before it pressed
// its OK button.
struct AboutSeen {
  HWND window;
  HWND owner;
  std::wstring caption;
  RECT frame;
};

std::optional<AboutSeen> g_seen;
HWND g_main = nullptr;

BOOL CALLBACK FindAbout(HWND window, LPARAM) {
  if (window == g_main || ClassName(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  RECT frame{};
  GetWindowRect(window, &frame);
  g_seen = AboutSeen{window, GetWindow(window, GW_OWNER), WindowText(window), frame};
  ExpectControls(window, kAboutControls);
  SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  return FALSE;
}

// The dialog manager shows a modal box once its loop first runs idle, so
// on a busy machine the first ticks may come before it is shown: look
// again at every tick until it is there.
void CALLBACK CloseAboutBox(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindAbout, 0);
  if (g_seen) KillTimer(nullptr, timer);
}

// Sends the system command to the main window as the system menu does and
// returns the About box if one opened meanwhile; it is closed again.
std::optional<AboutSeen> SendSysCommand(HWND main, WPARAM command) {
  g_seen.reset();
  g_main = main;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseAboutBox);
  SendMessageW(main, WM_SYSCOMMAND, command, 0);
  KillTimer(nullptr, timer);
  PumpMessages();
  return g_seen;
}

using SystemMenuTest = OpenMainDialog;

TEST_F(SystemMenuTest, AboutEntryEndsTheSystemMenu) {
  HMENU menu = GetSystemMenu(window_, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 3);
  EXPECT_TRUE(ItemAt(menu, count - 2).separator);
  const MenuItem entry = ItemAt(menu, count - 1);
  EXPECT_FALSE(entry.separator);
  EXPECT_EQ(entry.id, kAboutCommand);
  EXPECT_EQ(entry.text, kAboutEntry);
}

// The system keeps the low four bits of a command for itself.
class AboutCommandTest : public SystemMenuTest, public ::testing::WithParamInterface<WPARAM> {};

TEST_P(AboutCommandTest, OpensTheAboutBoxOverTheMainWindow) {
  const std::wstring log_before = WindowText(GetDlgItem(window_, 1000));
  const std::optional<AboutSeen> about = SendSysCommand(window_, GetParam());
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(about->caption, L"Info");
  EXPECT_EQ(about->owner, window_);
  RECT main{};
  GetWindowRect(window_, &main);
  EXPECT_LE(std::abs((about->frame.left + about->frame.right) - (main.left + main.right)), 1);
  EXPECT_LE(std::abs((about->frame.top + about->frame.bottom) - (main.top + main.bottom)), 1);
  EXPECT_FALSE(IsWindow(about->window));
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(WindowText(GetDlgItem(window_, 1000)), log_before);
}

INSTANTIATE_TEST_SUITE_P(AboutCommand, AboutCommandTest, ::testing::Values(0x10, 0x13, 0x1F));

TEST_F(SystemMenuTest, OtherCommandsAreTheSystems) {
  EXPECT_FALSE(SendSysCommand(window_, SC_MINIMIZE).has_value());
  EXPECT_TRUE(IsIconic(window_));
  EXPECT_FALSE(SendSysCommand(window_, SC_RESTORE).has_value());
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_FALSE(SendSysCommand(window_, 0x20).has_value());
}

TEST_F(SystemMenuTest, EmptyEntryTextAddsNothing) {
  GetSystemMenu(window_, TRUE);  // back to the system's own menu
  HMENU menu = GetSystemMenu(window_, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GT(count, 0);
  const MenuItem last = ItemAt(menu, count - 1);

  EXPECT_FALSE(quillet::AppendAboutEntry(menu, kAboutCommand, L""));
  EXPECT_EQ(GetMenuItemCount(menu), count);
  EXPECT_EQ(ItemAt(menu, count - 1).id, last.id);

  EXPECT_TRUE(quillet::AppendAboutEntry(menu, kAboutCommand, kAboutEntry));
  EXPECT_EQ(GetMenuItemCount(menu), count + 2);
}

TEST(ResourceTextTest, MissingStringIsEmpty) {
  HINSTANCE program = GetModuleHandleW(nullptr);
  EXPECT_EQ(quillet::LoadResourceString(program, 101), kAboutEntry);
  EXPECT_EQ(quillet::LoadResourceString(program, 102), L"");
}

}  // namespace
