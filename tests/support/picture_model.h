// The picture a PNG shows: decoded from the PNG's bytes (with libpng on
// Linux, with the system's imaging component on Windows), and worked out
// the plain way from the bitmap of the same page. Tests and the
// PNG fuzzer hold the converter's PNGs against it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quillet::testing {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;  // blue, green, red; top row first, no padding
  bool operator==(const Picture&) const = default;
};

// The picture in a PNG file's bytes, or nothing when the decoder refuses them.
std::optional<Picture> DecodePng(const Bytes& png);

// The picture in a 24-bit uncompressed bitmap's bytes, or nothing when a
// field of its header is not what such a bitmap holds, or its sizes do not
// match the file's with every row padded to a multiple of four bytes.
std::optional<Picture> DecodeBmp(const Bytes& bmp);

// What an image viewer shows of the unpadded `bitmap` (its 54-byte header,
// then its pixel bytes) when its rows are whole: the whole pixels, at most width x
// height of them, filled row by row from the bottom, and as many rows as
// they reach, the rest of the last one black. The width must not be 0.
Picture PictureOfBitmap(const Bytes& bitmap);

}  // namespace quillet::testing
