/*
 * Turns the bottom-up rows of an unpadded bitmap into a top-down picture, sized by the pixel bytes
 * that are there and not by the height its header states.
 */
#include "tests/support/picture_model.h"

#include <algorithm>

namespace quillet::testing {

Picture PictureOfBitmap(const Bytes& bitmap) {
  auto field = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bitmap[at] | bitmap[at + 1] << 8 | bitmap[at + 2] << 16 | bitmap[at + 3] << 24);
  };
  Picture picture{field(18), 0, {}};
  const std::uint64_t wanted = std::uint64_t{picture.width} * field(22);
  const std::uint64_t pixels = std::min<std::uint64_t>((bitmap.size() - 54) / 3, wanted);
  // Rounds up so that a started row counts: 5 pixels at width 2 give (5 + 1) / 2 = 3 rows, the
  // sixth pixel black.
  picture.height = static_cast<std::uint32_t>((pixels + picture.width - 1) / picture.width);
  picture.pixels.reserve(std::uint64_t{picture.width} * picture.height * 3);
  for (std::uint32_t row = picture.height; row-- > 0;) {
    for (std::uint64_t pixel = std::uint64_t{row} * picture.width; pixel < (row + 1ull) * picture.width; ++pixel) {
      for (std::uint64_t byte = 0; byte < 3; ++byte) {
        picture.pixels.push_back(pixel < pixels ? bitmap[54 + pixel * 3 + byte] : 0);
      }
    }
  }
  return picture;
}

}  // namespace quillet::testing
