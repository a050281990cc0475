// DecodeBmp as a strict reader of 24-bit bitmaps reads them, written from
// the format alone: it shares nothing with the converter's writer.
#include <cstdlib>

#include "tests/support/picture_model.h"

namespace quillet::testing {

namespace {

// Joins the bytes from the last to the first, so the lowest address ends in the lowest bits: 0x36
// 0x01 gives 0x136. The caller checks the range first; DecodeBmp's minimum of 54 bytes covers the
// furthest field it reads, at 34 to 37.
std::uint32_t Unsigned(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace

std::optional<Picture> DecodeBmp(const Bytes& bmp) {
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
  const std::uint32_t offset = Unsigned(bmp, 10, 4);
  const auto width = static_cast<std::int32_t>(Unsigned(bmp, 18, 4));
  const auto height = static_cast<std::int32_t>(Unsigned(bmp, 22, 4));
  if (Unsigned(bmp, 2, 4) != bmp.size() || Unsigned(bmp, 14, 4) != 40 || Unsigned(bmp, 26, 2) != 1 ||
      Unsigned(bmp, 28, 2) != 24 || Unsigned(bmp, 30, 4) != 0 || offset < 54 || width <= 0 || height == 0) {
    return std::nullopt;
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(height));
  // Rows round up to whole 32-bit words: width 3 takes 72 bits, so (72 + 31) / 32 * 4 = 12 bytes,
  // three of them padding.
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * 24 + 31) / 32 * 4;
  const std::uint32_t image_size = Unsigned(bmp, 34, 4);
  // The size must match to the byte, which also keeps the row reads below inside `bmp`. An image
  // size of 0 passes as not given.
  if (offset + stride * rows != bmp.size() || (image_size != 0 && image_size != stride * rows)) return std::nullopt;
  Picture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows), {}};
  picture.pixels.reserve(rows * static_cast<std::uint64_t>(width) * 3);
  for (std::uint64_t shown = 0; shown < rows; ++shown) {
    // A positive height stores the bottom row first.
    const std::uint64_t stored = height > 0 ? rows - 1 - shown : shown;
    const auto row = bmp.begin() + static_cast<std::ptrdiff_t>(offset + stored * stride);
    picture.pixels.insert(picture.pixels.end(), row, row + width * 3);
  }
  return picture;
}

}  // namespace quillet::testing
