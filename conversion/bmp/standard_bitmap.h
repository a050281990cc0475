// The standard 24-bit bitmap of a page's picture (picture_extent.h),
// written as the writers make its pixel bytes: each row padded to a
// multiple of four bytes, as every reader of bitmaps expects, and the
// bottom row first, so that rows go to the file in the order the page
// gives them. How many rows the data fills is known only at its end, so
// the header's place is kept and the header written into it last: the
// file is put in place only when it is complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/bmp/bmp_header.h"
#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/picture_extent.h"

namespace quillet {

// Bytes of a bitmap row of `width` pixels, its padding included.
std::uint64_t BmpRowStride(std::uint32_t width);
// The most rows of `width` pixels a bitmap can have: its header states its
// size in 32 bits.
std::uint32_t BmpRowsAtMost(std::uint32_t width);

// Where the sinks of a bitmap's bytes drain, the writers' and the file's:
// at file offsets that are whole multiples of 192 KB, behind the header.
// Three times 64 KB, so that each such drain of the writers' pixel bytes
// also ends on a pixel's end, and a bitmap whose rows need no padding
// takes it for the file as it is.
inline constexpr DrainPoints kBitmapDrainPoints{.ahead = kBmpHeaderSize, .every = 3 * 64 * 1024};

class StandardBitmap : public ByteOutput {
 public:
  // A bitmap of at most `width` x `height` pixels, to `file`. A picture no
  // bitmap may show (Finish says why) writes no byte.
  StandardBitmap(RewritableOutput& file, std::uint32_t width, std::uint32_t height);

  // Writes the pixel bytes that belong to the picture and drops the rest.
  // Returns false once no further byte can belong to it (the picture is
  // full or refused) or the file failed, so that the rest of the page is
  // not expanded for nothing.
  bool Store(std::span<const std::uint8_t> bytes) override;

  // After the last byte: completes the last row with black and writes the
  // header. Ready when the bitmap is complete, unless write_failed();
  // otherwise why there is no bitmap.
  PictureCheck Finish();
  PictureCheck check() const { return extent_.check(); }
  bool write_failed() const { return failed_; }

 private:
  // Whole pixels to the file.
  void Put(std::span<const std::uint8_t> bytes);
  // Bytes of the picture's rows, each row's padding after its last byte.
  void PutRowBytes(std::span<const std::uint8_t> bytes);
  void PutBlack(std::uint64_t count);

  RewritableOutput& file_;
  PictureExtent extent_;
  std::size_t padding_ = 0;
  std::size_t row_left_ = 0;  // bytes still missing in the row being written
  std::array<std::uint8_t, 3> pixel_{};  // the first bytes of a pixel not yet complete
  std::size_t held_ = 0;
  ByteSink sink_;
  bool failed_ = false;
};

}  // namespace quillet
