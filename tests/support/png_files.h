// PNG files in tests: decoded with libpng, checked with pngcheck, and the
// picture that a PNG must show for a bitmap, worked out the plain way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/capture_pages.h"

namespace quillet::testing {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;  // blue, green, red; top row first, no padding
  bool operator==(const Picture&) const = default;
};

// The picture in a PNG file's bytes, or nothing when libpng refuses them.
std::optional<Picture> DecodePng(const Bytes& png);

// What an image viewer shows of `bitmap` (its 54-byte header, then its
// pixel bytes) when its rows are whole: the whole pixels, at most width x
// height of them, filled row by row from the bottom, and as many rows as
// they reach, the rest of the last one black. The width must not be 0.
Picture PictureOfBitmap(const Bytes& bitmap);

// pngcheck's exit status for the file at `path`: 0 when it finds no error.
int PngcheckStatus(const std::string& path);

}  // namespace quillet::testing
