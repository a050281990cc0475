/*
 * Checks the 54 bytes that WriteBmpHeader puts before the pixels, once byte for byte and once
 * field by field for sizes too large for 32 bits. HeaderFor collects the header in memory, and
 * Field32 reads its little-endian fields back.
 */
#include "conversion/bmp/bmp_header.h"

#include <gtest/gtest.h>

#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

testing::Bytes HeaderFor(std::uint32_t width, std::uint32_t height) {
  testing::MemoryOutput output;
  ByteSink sink(output);
  WriteBmpHeader(width, height, sink);
  // The sink holds bytes back, so they are complete in the output only after this.
  sink.Flush();
  return output.written;
}

// The top byte is cast before its shift, as 128 or more would otherwise reach the sign bit of an
// int.
std::uint32_t Field32(const testing::Bytes& header, std::size_t offset) {
  return header[offset] | header[offset + 1] << 8 | header[offset + 2] << 16 |
         static_cast<std::uint32_t>(header[offset + 3]) << 24;
}

// Two pixels of three bytes make an image size of 6 and a file size of 54 + 6 = 60.
TEST(BmpHeader, FixedFieldsInOrder) {
  const testing::Bytes expected = {
      'B', 'M', 60, 0, 0, 0,  0, 0, 0, 0, 54, 0, 0, 0,   // file header
      40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // size, width, height, planes, bits
      0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // compression, image size, resolutions
      0, 0, 0, 0, 0, 0, 0, 0};                           // colours
  EXPECT_EQ(HeaderFor(2, 1), expected);
}

TEST(BmpHeader, SizesWrapInThirtyTwoBits) {
  struct Case {
    std::uint32_t width, height, image_size;
  };
  const Case cases[] = {
      {0, 5, 0},
      {3, 1, 9},                      // no row alignment
      {65536, 65536, 0},              // 3 x 2^32 wraps to 0
      {4000000000u, 1, 3410065408u},  // 12e9 mod 2^32
      {0xFFFFFFFFu, 0xFFFFFFFFu, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    testing::Bytes header = HeaderFor(c.width, c.height);
    ASSERT_EQ(header.size(), 54u);
    EXPECT_EQ(Field32(header, 2), c.image_size + 54u);
    EXPECT_EQ(Field32(header, 18), c.width);
    EXPECT_EQ(Field32(header, 22), c.height);
    EXPECT_EQ(Field32(header, 34), c.image_size);
  }
}

}  // namespace
}  // namespace quillet
