/*
 * Pairs each child window of a dialog with the table row at the same index and compares
 * identifier, class, text, place and style. Row places are turned into pixels for this very dialog
 * before they are compared.
 */
#include "expected_controls.h"

#include <string>
#include <vector>

#include "win32_test_support.h"

namespace quillet::win32_testing {

void ExpectControls(HWND dialog, std::span<const ExpectedControl> expected) {
  const std::vector<HWND> controls = Controls(dialog);
  // Must be fatal: the loop indexes `controls` by the table's length, so a shorter list would be
  // read past its end.
  ASSERT_EQ(controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedControl& want = expected[i];
    const HWND control = controls[i];
    SCOPED_TRACE(testing::Message() << "control " << i);
    EXPECT_EQ(GetDlgCtrlID(control), want.id);
    EXPECT_EQ(ClassName(control), want.class_name);
    EXPECT_EQ(WindowText(control), want.text);
    const RECT place = PlaceInDialog(control);
    const RECT pixels = DialogUnitsToPixels(dialog, want.x, want.y, want.width, want.height);
    EXPECT_EQ(place.left, pixels.left);
    EXPECT_EQ(place.top, pixels.top);
    EXPECT_EQ(place.right, pixels.right);
    EXPECT_EQ(place.bottom, pixels.bottom);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    // Masking first lets a control carry further styles; a row with `style_bits` 0 accepts
    // whatever it has.
    EXPECT_EQ(style & want.style_bits, want.style_bits) << std::hex << style;
  }
}

}  // namespace quillet::win32_testing
