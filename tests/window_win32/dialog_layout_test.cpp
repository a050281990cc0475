// The one check that quillet.rc and the shared tables (dialog_templates.h,
// which the Qt window lays out from) say the same: both dialogs, created
// by the system from the compiled templates, held against the tables:
// caption and size; id, class, text, style and rectangle of every
// control, in order.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/files/win32/wide_text_win32.h"
#include "resources/dialog_templates.h"
#include "win32_test_support.h"

namespace {

using namespace quillet::win32_testing;
namespace style = quillet::control_style;

// The Win32 style bits a table's style stands for. Border and scroll bars
// are left out: the log box shows its scroll bars only while the text needs
// them, and the log box and the bar draw their border themselves.
DWORD Win32Style(const quillet::ControlTemplate& row) {
  const bool is_static = row.class_name == quillet::control_class::kStatic;
  const std::pair<std::uint32_t, DWORD> bits[] = {
      {style::kTabStop, WS_TABSTOP},        {style::kDefPushButton, BS_DEFPUSHBUTTON},
      {style::kGroupBox, BS_GROUPBOX},      {style::kCentre, is_static ? DWORD{SS_CENTER} : DWORD{BS_CENTER}},
      {style::kMultiLine, ES_MULTILINE},    {style::kReadOnly, ES_READONLY},
      {style::kAutoHScroll, ES_AUTOHSCROLL}, {style::kAutoVScroll, ES_AUTOVSCROLL},
      {style::kSmooth, PBS_SMOOTH},         {style::kNoPrefix, SS_NOPREFIX},
  };
  DWORD win32 = 0;
  for (const auto& [table_bit, win32_bits] : bits) {
    if (row.style & table_bit) win32 |= win32_bits;
  }
  return win32;
}

// The window style bits and extended style bits a table's window style
// stands for.
std::pair<DWORD, DWORD> Win32WindowStyle(std::uint32_t table_style) {
  namespace window = quillet::window_style;
  const std::pair<std::uint32_t, std::pair<DWORD, DWORD>> bits[] = {
      {window::kPopup, {WS_POPUP, 0}},          {window::kVisible, {WS_VISIBLE, 0}},
      {window::kCaption, {WS_CAPTION, 0}},      {window::kSysMenu, {WS_SYSMENU, 0}},
      {window::kMinimizeBox, {WS_MINIMIZEBOX, 0}}, {window::kModalFrame, {0, WS_EX_DLGMODALFRAME}},
      {window::kSystemModal, {0, WS_EX_TOPMOST}}, {window::kAppWindow, {0, WS_EX_APPWINDOW}},
      {window::kAcceptFiles, {0, WS_EX_ACCEPTFILES}},
  };
  std::pair<DWORD, DWORD> win32{0, 0};
  for (const auto& [table_bit, win32_bits] : bits) {
    if (table_style & table_bit) {
      win32.first |= win32_bits.first;
      win32.second |= win32_bits.second;
    }
  }
  return win32;
}

void ExpectLayout(HWND dialog, const quillet::DialogTemplate& table) {
  EXPECT_EQ(WindowText(dialog), quillet::WideFromUtf8(table.caption));
  const auto [wanted, wanted_extended] = Win32WindowStyle(table.style);
  const auto window_style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  EXPECT_EQ(window_style & wanted, wanted) << std::hex << window_style;
  EXPECT_EQ(window_style & WS_MAXIMIZEBOX, 0u) << std::hex << window_style;
  EXPECT_EQ(extended & wanted_extended, wanted_extended) << std::hex << extended;
  RECT client{};
  GetClientRect(dialog, &client);
  const RECT size = DialogUnitsToPixels(dialog, 0, 0, table.width, table.height);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  const std::vector<HWND> controls = Controls(dialog);
  ASSERT_EQ(controls.size(), table.controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const quillet::ControlTemplate& row = table.controls[i];
    SCOPED_TRACE(testing::Message() << "control " << i);
    EXPECT_EQ(GetDlgCtrlID(controls[i]), row.id);
    EXPECT_EQ(ClassName(controls[i]), quillet::WideFromUtf8(row.class_name));
    EXPECT_EQ(WindowText(controls[i]), quillet::WideFromUtf8(row.text));
    const auto win32_style = static_cast<DWORD>(GetWindowLongPtrW(controls[i], GWL_STYLE));
    EXPECT_EQ(win32_style & Win32Style(row), Win32Style(row)) << std::hex << win32_style;
    const RECT place = PlaceInDialog(controls[i]);
    const RECT pixels = DialogUnitsToPixels(dialog, row.rect.x, row.rect.y, row.rect.width, row.rect.height);
    EXPECT_EQ(place.left, pixels.left);
    EXPECT_EQ(place.top, pixels.top);
    EXPECT_EQ(place.right, pixels.right);
    EXPECT_EQ(place.bottom, pixels.bottom);
  }
}

// The template as the system builds it, with a procedure that adds
// nothing of its own.
HWND CreateFromTemplate(int id) {
  return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr,
                            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

class DialogLayoutTest : public ::testing::TestWithParam<const quillet::DialogTemplate*> {};

TEST_P(DialogLayoutTest, CompiledTemplateFollowsTheSharedTable) {
  const quillet::DialogTemplate& table = *GetParam();
  HWND dialog = CreateFromTemplate(table.id);
  ASSERT_NE(dialog, nullptr);
  ExpectLayout(dialog, table);
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(MainAndAbout, DialogLayoutTest,
                         ::testing::Values(&quillet::kMainDialogTemplate, &quillet::kAboutDialogTemplate));

}  // namespace
