#include "conversion/bmp/bmp_header.h"

namespace quillet {

namespace {

struct Field {
  std::uint32_t value;
  std::uint8_t bytes;
};

}  // namespace

BmpHeaderBytes MakeBmpHeader(std::uint32_t width, std::uint32_t height, std::uint32_t image_size) {
  const std::array<Field, 16> fields{{
      {0x4D42, 2},                       //  0 signature "BM"
      {image_size + kBmpHeaderSize, 4},  //  2 file size
      {0, 2},                            //  6 reserved
      {0, 2},                            //  8 reserved
      {kBmpHeaderSize, 4},               // 10 offset of the pixel data
      {40, 4},                           // 14 info header size
      {width, 4},                        // 18 width
      {height, 4},                       // 22 height: positive, first row at the bottom
      {1, 2},                            // 26 planes
      {24, 2},                           // 28 bits per pixel
      {0, 4},                            // 30 compression: none
      {image_size, 4},                   // 34 image size
      {0, 4},                            // 38 horizontal resolution
      {0, 4},                            // 42 vertical resolution
      {0, 4},                            // 46 colours used
      {0, 4},                            // 50 important colours
  }};
  BmpHeaderBytes header{};
  std::size_t at = 0;
  for (const Field& field : fields) {
    for (unsigned byte = 0; byte < field.bytes; ++byte) {
      header[at++] = static_cast<std::uint8_t>(field.value >> (8 * byte));
    }
  }
  return header;
}

void WriteBmpHeader(std::uint32_t width, std::uint32_t height, ByteSink& out) {
  out.Put(MakeBmpHeader(width, height, width * height * 3));
}

}  // namespace quillet
