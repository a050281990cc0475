/*
 * Turns the bytes of a bottom-up, 24-bit bitmap, cut into pieces anywhere, into canvas words.
 * Take() collects the header and then sends pixel bytes through TakePixels() to Put(), which
 * writes into bands that BandOf() makes as rows are reached. row_, column_ and pixel_bytes_ carry
 * the position from one piece to the next. Finish() has to come after the last byte and before
 * MakeThumbnail(), which reads the bands through Row().
 */
#include "web/bitmap_picture.h"

#include <wasm_simd128.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace quillet {
namespace {

constexpr std::uint32_t kOpaqueBlack = 0xff000000u;

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

void BitmapPicture::Take(std::span<const std::uint8_t> bytes) {
  if (header_filled_ < kHeaderBytes) {
    const std::size_t taken = std::min(bytes.size(), kHeaderBytes - header_filled_);
    std::copy_n(bytes.begin(), taken, header_ + header_filled_);
    header_filled_ += taken;
    bytes = bytes.subspan(taken);
    // The header may come in several pieces, and one piece may hold its end and the first pixels:
    // a first piece of 60 bytes leaves 6 for TakePixels().
    if (header_filled_ < kHeaderBytes) return;
    ReadHeader();
  }
  TakePixels(bytes);
}

void BitmapPicture::ReadHeader() {
  width_ = LittleEndian32(header_ + 18);
  height_ = LittleEndian32(header_ + 22);
  // Rounded up to four: a width of 5 has 15 pixel bytes and takes 16. The sum is done in 64 bits
  // because three times a large width does not fit in 32.
  row_bytes_ = (static_cast<std::uint64_t>(width_) * 3 + 3) / 4 * 4;
  // At least 1, since rows are divided by it later. A width of 1000 gives 1048 rows; one above
  // kBandPixels would give 0.
  band_rows_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kBandPixels / std::max<std::uint32_t>(1, width_)));
  too_large_ = width_ > kShowMaxSide;
}

void BitmapPicture::TakePixels(std::span<const std::uint8_t> bytes) {
  const std::uint64_t pixel_row_bytes = static_cast<std::uint64_t>(width_) * 3;
  std::size_t at = 0;
  // Bytes after the last claimed row are ignored. With a width of 0 no pass would take a byte, and
  // the loop would only count through the claimed height.
  while (at < bytes.size() && row_ < height_ && pixel_row_bytes > 0) {
    const auto in_row = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - at, row_bytes_ - column_));
    // Stops before the padding: at width 5, byte 15 of a row moves column_ on but is neither
    // counted nor stored.
    const std::uint64_t end = std::min(column_ + in_row, pixel_row_bytes);
    if (column_ < end) {
      // Counted even when nothing is kept, so that rows() and Finish() still know how much data
      // came.
      pixel_bytes_ += end - column_;
      if (!too_large_) Put(bytes.data() + at, static_cast<std::size_t>(column_), static_cast<std::size_t>(end));
    }
    at += in_row;
    column_ += in_row;
    if (column_ == row_bytes_) {
      column_ = 0;
      ++row_;
    }
  }
}

// Pixel bytes `from` to `to` of the current row, from bytes[0] on. A
// bitmap's pixel is blue, green, red; the canvas's word, read little-endian,
// is red, green, blue, alpha.
void BitmapPicture::Put(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  std::uint32_t* band = BandOf(row_);
  if (band == nullptr) return;
  // Data runs bottom row first, a band top row first: with 4 rows to a band, data rows 0 to 3 go
  // to band rows 3 to 0.
  std::uint32_t* row = band + static_cast<std::size_t>(band_rows_ - 1 - row_ % band_rows_) * width_;
  auto* row_bytes = reinterpret_cast<std::uint8_t*>(row);
  std::size_t column = from;
  // A pixel split between two stores is put byte by byte.
  const auto put_byte = [&] {
    // Byte 3, the blue of pixel 1, goes to 6, and byte 5, its red, to 4. The alpha byte is not
    // written here; it keeps the value from BandOf()'s fill.
    row_bytes[column / 3 * 4 + 2 - column % 3] = *bytes++;
    ++column;
  };
  while (column < to && column % 3 != 0) put_byte();
  // Four pixels at a time while sixteen bytes are there to load: twelve
  // bytes swizzled into four words, each byte's place named in `order` (an
  // index from 16 on gives 0, where alpha goes).
  const v128_t order = wasm_i8x16_make(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(kOpaqueBlack));
  // Loads 16 bytes but uses 12, so the bound keeps the load inside the piece. Of 40 bytes from
  // column 0, three passes take 36, and one pixel and one byte are left to the loops below.
  for (; column + 16 <= to; column += 12, bytes += 12) {
    wasm_v128_store(row + column / 3, wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(bytes), order), opaque));
  }
  for (; column + 3 <= to; column += 3, bytes += 3) {
    row[column / 3] = kOpaqueBlack | static_cast<std::uint32_t>(bytes[0]) << 16 |
                      static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
  }
  while (column < to) put_byte();
}

// The band that holds data row `row`; null once the picture is too large
// to show, and from then on.
std::uint32_t* BitmapPicture::BandOf(std::uint64_t row) {
  const std::uint64_t index = row / band_rows_;
  // Rows come in order without gaps, so a band not found here is the next one to append.
  if (index < bands_.size()) return bands_[static_cast<std::size_t>(index)].get();
  const std::size_t pixels = static_cast<std::size_t>(band_rows_) * width_;
  std::uint32_t* band = nullptr;
  if (row + 1 <= kShowMaxSide && (row + 1) * width_ <= kShowMaxPixels) {
    // Memory the tab cannot have: the picture is not shown, the bitmap is
    // still saved.
    band = new (std::nothrow) std::uint32_t[pixels];
  }
  if (band == nullptr) {
    too_large_ = true;
    // Frees what was kept. too_large_ must be set with it, as it stops TakePixels() from starting
    // again with an empty list.
    bands_.clear();
    return nullptr;
  }
  std::fill_n(band, pixels, kOpaqueBlack);
  bands_.emplace_back(band);
  return band;
}

std::uint64_t BitmapPicture::rows() const {
  // Rounds up over whole pixels: at width 10, 75 bytes are 25 pixels and 3 rows, while 61 bytes
  // are 20 pixels and 2 rows.
  return width_ == 0 ? 0 : (pixel_bytes_ / 3 + width_ - 1) / width_;
}

BitmapPicture::Shown BitmapPicture::Finish() {
  if (width_ == 0 || height_ == 0) return Shown::NoSize;
  const std::uint64_t pixels = pixel_bytes_ / 3;
  if (pixels == 0) return Shown::NoWholePixel;
  // Must come before Blacken(), which indexes bands_, empty for a picture too large.
  if (too_large_) return Shown::TooLarge;
  // The count of whole pixels is also the index of the incomplete one: 76 bytes are 25 pixels and
  // one byte of pixel 25.
  if (pixel_bytes_ % 3 != 0) Blacken(pixels);
  return Shown::Picture;
}

// The bytes of a pixel the data left incomplete are black, as is the rest
// of the last row already.
void BitmapPicture::Blacken(std::uint64_t pixel) {
  const std::uint64_t row = pixel / width_;
  std::uint32_t* band = bands_[static_cast<std::size_t>(row / band_rows_)].get();
  band[static_cast<std::size_t>(band_rows_ - 1 - row % band_rows_) * width_ + pixel % width_] = kOpaqueBlack;
}

const std::uint32_t* BitmapPicture::Row(std::uint64_t y) const {
  // The top row is the last one filled: of 3 rows, y 0 is data row 2. y must be below rows(), or
  // the subtraction wraps.
  const std::uint64_t row = rows() - 1 - y;
  const std::uint32_t* band = bands_[static_cast<std::size_t>(row / band_rows_)].get();
  return band + static_cast<std::size_t>(band_rows_ - 1 - row % band_rows_) * width_;
}

BitmapPicture::Thumbnail BitmapPicture::MakeThumbnail(std::uint32_t max_width, std::uint32_t max_height) const {
  const std::uint64_t width = width_;
  const std::uint64_t height = rows();
  const double scale = std::min(static_cast<double>(max_width) / static_cast<double>(width),
                                static_cast<double>(max_height) / static_cast<double>(height));
  Thumbnail thumbnail;
  thumbnail.width = width_;
  thumbnail.height = static_cast<std::uint32_t>(height);
  if (scale < 1) {
    // A long, thin picture could round to 0 on its short side, which is divided by below.
    thumbnail.width = static_cast<std::uint32_t>(std::max(1.0, std::round(static_cast<double>(width) * scale)));
    thumbnail.height = static_cast<std::uint32_t>(std::max(1.0, std::round(static_cast<double>(height) * scale)));
  }
  thumbnail.pixels.resize(static_cast<std::size_t>(thumbnail.width) * thumbnail.height);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(thumbnail.width) * 3);
  std::uint32_t* out = thumbnail.pixels.data();
  for (std::uint64_t ty = 0; ty < thumbnail.height; ++ty) {
    // Integer bounds make the blocks meet without gap or overlap: 10 rows into 4 give 0-2, 2-5,
    // 5-7 and 7-10, each end excluded.
    const std::uint64_t top = ty * height / thumbnail.height;
    const std::uint64_t bottom = std::max(top + 1, (ty + 1) * height / thumbnail.height);
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint64_t y = top; y < bottom; ++y) {
      const std::uint32_t* row = Row(y);
      for (std::uint64_t tx = 0, x = 0; tx < thumbnail.width; ++tx) {
        const std::uint64_t right = std::max(x + 1, (tx + 1) * width / thumbnail.width);
        std::uint64_t* sum = &sums[static_cast<std::size_t>(tx) * 3];
        for (; x < right; ++x) {
          const std::uint32_t pixel = row[x];
          sum[0] += pixel & 0xff;
          sum[1] += pixel >> 8 & 0xff;
          sum[2] += pixel >> 16 & 0xff;
        }
      }
    }
    for (std::uint64_t tx = 0; tx < thumbnail.width; ++tx) {
      const std::uint64_t left = tx * width / thumbnail.width;
      // Has to work out the same block edges as the summing loop, or the sums would be divided by
      // the wrong number of pixels.
      const std::uint64_t count = (std::max(left + 1, (tx + 1) * width / thumbnail.width) - left) * (bottom - top);
      const std::uint64_t* sum = &sums[static_cast<std::size_t>(tx) * 3];
      // Adding half the count rounds to the nearest: a total of 7 over 4 pixels gives 2, not 1.
      const auto mean = [count](std::uint64_t total) { return static_cast<std::uint32_t>((total + count / 2) / count); };
      *out++ = kOpaqueBlack | mean(sum[2]) << 16 | mean(sum[1]) << 8 | mean(sum[0]);
    }
  }
  return thumbnail;
}

}  // namespace quillet
