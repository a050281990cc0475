// DecodePng with libpng, the reference decoder that most viewers on Linux
// are built on.
#include <png.h>

#include "tests/support/picture_model.h"

namespace quillet::testing {

std::optional<Picture> DecodePng(const Bytes& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_BGR;
  Picture picture{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

}  // namespace quillet::testing
