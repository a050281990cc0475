// The Qt window and this one lay out the same dialogs. The Qt window reads
// its numbers from the shared tables; this one is built by the system from
// quillet.rc. Both dialogs, as the system created them, are held against
// the tables: id, class, text and rectangle of every control, in order.
#include <windows.h>

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/files/win32/wide_text_win32.h"
#include "win32_test_support.h"
#include "resources/dialog_templates.h"
#include "window_win32/about_dlg.h"
#include "window_win32/quillet_dlg.h"

namespace {

using namespace quillet::win32_testing;

void ExpectLayout(HWND dialog, const quillet::DialogTemplate& table) {
  EXPECT_EQ(WindowText(dialog), quillet::WideFromUtf8(table.caption));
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
    // The log box's template text is empty; it holds the welcome text.
    if (!row.text.empty()) {
      EXPECT_EQ(WindowText(controls[i]), quillet::WideFromUtf8(row.text));
    }
    const RECT place = PlaceInDialog(controls[i]);
    const RECT pixels = DialogUnitsToPixels(dialog, row.rect.x, row.rect.y, row.rect.width, row.rect.height);
    EXPECT_EQ(place.left, pixels.left);
    EXPECT_EQ(place.top, pixels.top);
    EXPECT_EQ(place.right, pixels.right);
    EXPECT_EQ(place.bottom, pixels.bottom);
  }
}

TEST(SharedLayoutTest, MainDialogFollowsTheSharedTable) {
  quillet::CQuilletDlg dialog(GetModuleHandleW(nullptr));
  HWND window = dialog.Create();
  ASSERT_NE(window, nullptr);
  ExpectLayout(window, quillet::kMainDialogTemplate);
}

TEST(SharedLayoutTest, AboutBoxFollowsTheSharedTable) {
  HINSTANCE program = GetModuleHandleW(nullptr);
  HWND about = CreateDialogParamW(program, MAKEINTRESOURCEW(quillet::kAboutDialogTemplate.id), nullptr,
                                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(about, nullptr);
  ExpectLayout(about, quillet::kAboutDialogTemplate);
  DestroyWindow(about);
}

}  // namespace
