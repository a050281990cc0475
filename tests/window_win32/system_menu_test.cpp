// The window's entries in its real system menu and the commands that reach
// them: the About entry opens the About box over the main window, the PNG
// entry switches between PNGs and bitmaps and is remembered in the user's
// registry, every other command is the system's.
#include <windows.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "conversion/files/win32/wide_text_win32.h"
#include "win32_test_support.h"
#include "window_win32/png_setting.h"
#include "window_win32/resource_text.h"
#include "window_win32/system_menu.h"

namespace {

using namespace quillet::win32_testing;

const std::wstring kAboutEntry = L"&Info \u00fcber Quillet...";
const std::wstring kPngEntry = L"&PNG statt BMP schreiben";
constexpr UINT kAboutCommand = 0x10;
constexpr UINT kPngCommand = 0x20;

struct MenuItem {
  bool separator;
  UINT id;
  std::wstring text;
  bool checked;
};

MenuItem ItemAt(HMENU menu, int position) {
  wchar_t text[256] = {};
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
  item.dwTypeData = text;
  item.cch = 256;
  GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
  return {(item.fType & MFT_SEPARATOR) != 0, item.wID, text, (item.fState & MFS_CHECKED) != 0};
}

// The About box as the test found it while it was open, before it pressed
// its OK button.
struct AboutSeen {
  HWND window;
  HWND owner;
  std::wstring name_line;
  RECT frame;
};

class SystemMenuTest : public OpenMainDialog {
 protected:
  // Sends the system command to the main window as the system menu does
  // and returns the About box if one opened; it is closed again.
  std::optional<AboutSeen> SysCommand(WPARAM command) {
    // Sent as the system menu sends it, without waiting: the About box
    // holds the window's thread until it closes.
    SendNotifyMessageW(window_, WM_SYSCOMMAND, command, 0);
    std::optional<AboutSeen> seen;
    HWND about = nullptr;
    if (WaitFor([&] { return (about = FindDialog(dialog_->thread(), L"Info")) != nullptr; }, 1'000)) {
      RECT frame{};
      GetWindowRect(about, &frame);
      seen = AboutSeen{about, GetWindow(about, GW_OWNER), WindowText(GetWindow(about, GW_CHILD)), frame};
      SendMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
      EXPECT_TRUE(WaitFor([about] { return !IsWindow(about); }));
    }
    // The window has handled the command when it answers again.
    SendMessageW(window_, WM_NULL, 0, 0);
    return seen;
  }

  HMENU Menu() const { return GetSystemMenu(window_, FALSE); }
  int Count() const { return GetMenuItemCount(Menu()); }
};

TEST_F(SystemMenuTest, PngAndAboutEntriesEndTheSystemMenu) {
  const int count = Count();
  ASSERT_GE(count, 5);
  EXPECT_TRUE(ItemAt(Menu(), count - 4).separator);
  const MenuItem png = ItemAt(Menu(), count - 3);
  EXPECT_EQ(png.id, kPngCommand);
  EXPECT_EQ(png.text, kPngEntry);
  EXPECT_FALSE(png.checked);
  EXPECT_TRUE(ItemAt(Menu(), count - 2).separator);
  const MenuItem about = ItemAt(Menu(), count - 1);
  EXPECT_FALSE(about.separator);
  EXPECT_EQ(about.id, kAboutCommand);
  EXPECT_EQ(about.text, kAboutEntry);
}

// The system keeps the low four bits of a command for itself.
class AboutCommandTest : public SystemMenuTest, public ::testing::WithParamInterface<WPARAM> {};

TEST_P(AboutCommandTest, OpensTheAboutBoxOverTheMainWindow) {
  const std::wstring log_before = WindowText(GetDlgItem(window_, 1000));
  const std::optional<AboutSeen> about = SysCommand(GetParam());
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(about->owner, window_);
  EXPECT_EQ(about->name_line, L"Quillet 1.0.0.0");
  RECT main{};
  GetWindowRect(window_, &main);
  EXPECT_LE(std::abs((about->frame.left + about->frame.right) - (main.left + main.right)), 1);
  EXPECT_LE(std::abs((about->frame.top + about->frame.bottom) - (main.top + main.bottom)), 1);
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(WindowText(GetDlgItem(window_, 1000)), log_before);
}

INSTANTIATE_TEST_SUITE_P(AboutCommand, AboutCommandTest, ::testing::Values(0x10, 0x13, 0x1F));

TEST_F(SystemMenuTest, OtherCommandsAreTheSystems) {
  SendMessageW(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitFor([this] { return IsIconic(window_) != FALSE; }));
  SendMessageW(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(WaitFor([this] { return IsIconic(window_) == FALSE; }));
  EXPECT_FALSE(FindDialog(dialog_->thread(), L"Info"));
  EXPECT_FALSE(SysCommand(0x40).has_value());
  EXPECT_FALSE(ItemAt(Menu(), Count() - 3).checked);
}

// The PNG entry is off until chosen; chosen, it is checked, drops write
// PNGs, and the next run of the window starts with it on; chosen again,
// all is as before.
TEST_F(SystemMenuTest, PngEntryIsRememberedAcrossRuns) {
  EXPECT_FALSE(quillet::LoadWritePng(kTestSettingsKey));
  EXPECT_FALSE(SysCommand(kPngCommand).has_value());
  EXPECT_TRUE(ItemAt(Menu(), Count() - 3).checked);
  EXPECT_TRUE(quillet::LoadWritePng(kTestSettingsKey));

  dialog_.reset();
  TempFolder folder;
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.html"), DirectPage()));
  quillet::MainDialogSetup setup = TestSetup(opened_);
  setup.start_files = {quillet::Utf8FromWide(folder.File(L"a.html"))};
  dialog_ = std::make_unique<RunningDialog>(setup);
  window_ = dialog_->window();
  ASSERT_NE(window_, nullptr);
  EXPECT_TRUE(ItemAt(Menu(), Count() - 3).checked);
  EXPECT_TRUE(WaitFor([&] { return FileExists(folder.File(L"a.png")); }));
  EXPECT_FALSE(FileExists(folder.File(L"a.bmp")));

  EXPECT_FALSE(SysCommand(kPngCommand + 0x3).has_value());
  EXPECT_FALSE(ItemAt(Menu(), Count() - 3).checked);
  EXPECT_FALSE(quillet::LoadWritePng(kTestSettingsKey));
}

TEST_F(SystemMenuTest, EmptyEntryTextAddsNothing) {
  GetSystemMenu(window_, TRUE);  // back to the system's own menu
  const int count = Count();
  ASSERT_GT(count, 0);
  const MenuItem last = ItemAt(Menu(), count - 1);

  EXPECT_FALSE(quillet::AppendAboutEntry(Menu(), kAboutCommand, L""));
  EXPECT_FALSE(quillet::AppendPngEntry(Menu(), kPngCommand, L"", true));
  EXPECT_EQ(Count(), count);
  EXPECT_EQ(ItemAt(Menu(), count - 1).id, last.id);

  EXPECT_TRUE(quillet::AppendAboutEntry(Menu(), kAboutCommand, kAboutEntry));
  EXPECT_EQ(Count(), count + 2);
}

TEST(ResourceTextTest, StringsOfTheTableAndAMissingOne) {
  HINSTANCE program = GetModuleHandleW(nullptr);
  EXPECT_EQ(quillet::LoadResourceString(program, 101), kAboutEntry);
  EXPECT_EQ(quillet::LoadResourceString(program, 103), kPngEntry);
  EXPECT_EQ(quillet::LoadResourceString(program, 104), L"&Copy the whole report");
  EXPECT_EQ(quillet::LoadResourceString(program, 102), L"");
}

}  // namespace
