// What a page becomes. A header of its own, so that the batch, the window
// and the command line can name the choice without the road of one file.
#pragma once

namespace quillet {

// The standard bitmap, the unpadded bitmap of older tools
// (bmp/bitmap_layout.h), or a PNG of the picture the bitmap shows.
enum class OutputFormat {
  Bitmap,
  UnpaddedBitmap,
  Png,
};

}  // namespace quillet
