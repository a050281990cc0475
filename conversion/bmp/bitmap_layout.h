// How a bitmap's file lays out the pixel bytes of a page.
#pragma once

namespace quillet {

enum class BitmapLayout {
  // The picture the page's data fills (picture_extent.h), each row padded
  // to four bytes: the bitmap every viewer shows right.
  Standard,
  // Every pixel byte the writers make, no padding, after a header whose
  // sizes wrap in 32 bits: the layout that older tools are built around.
  Unpadded,
};

}  // namespace quillet
