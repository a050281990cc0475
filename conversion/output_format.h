// What a page becomes. A header of its own, so that the batch, the window
// and the command line can name the choice without the road of one file.
#pragma once

namespace quillet {

// The bitmap, or a PNG of the picture it shows.
enum class OutputFormat {
  Bitmap,
  Png,
};

}  // namespace quillet
