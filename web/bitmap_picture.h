// The picture a bitmap shows, made from the bitmap's bytes as the converter
// writes them, for the thumbnail, the full view and the PNG. It is the
// picture a PNG of the page shows on the desktop: as wide as the header
// says, as tall as the rows the data fills (at most the header's height),
// a partial last row completed with black. The header the converter
// writes first says the width and the rows the page claims; the one it
// writes last, over it, the rows the data filled. Rows beyond what a
// browser can show are not kept: the bitmap is still saved, only the
// picture is left out.
//
// The pixels are kept as the canvas takes them, red, green, blue and
// alpha, in bands of about a million pixels, so that a page that claims
// more rows than its data fills costs only the rows it fills. The page
// shows the picture first as a thumbnail made here; the whole picture it
// shows later is the bitmap's, decoded by the browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillet {

class BitmapPicture {
 public:
  static constexpr std::size_t kHeaderBytes = 54;
  // What a canvas holds in every browser that runs the page.
  static constexpr std::uint32_t kShowMaxSide = 16384;
  static constexpr std::uint64_t kShowMaxPixels = 16 * 1024 * 1024;
  static constexpr std::uint64_t kBandPixels = 1 << 20;

  enum class Shown { Picture, NoSize, NoWholePixel, TooLarge };

  // The next bytes of the bitmap, in the order it is written.
  void Take(std::span<const std::uint8_t> bytes);

  // After the last byte: whether there is a picture to show, and if not
  // why. A pixel the data left incomplete is made black.
  Shown Finish();

  // The picture made smaller to fit in max_width x max_height, each pixel
  // the mean of the block it stands for; the picture itself when it fits.
  // Only once Finish() has said Shown::Picture.
  struct Thumbnail {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // top row first, as the canvas takes them
  };
  Thumbnail MakeThumbnail(std::uint32_t max_width, std::uint32_t max_height) const;

  std::uint32_t width() const { return width_; }
  // The rows the data filled; the picture's height once finished.
  std::uint64_t rows() const;
  std::uint32_t band_rows() const { return band_rows_; }
  // Band i holds band_rows() rows, its top row first; band 0 is the
  // lowest band of the picture, so that the band's last row is the lowest
  // of them.
  std::size_t band_count() const { return bands_.size(); }
  const std::uint32_t* band(std::size_t index) const { return bands_[index].get(); }

 private:
  void ReadHeader();
  void TakePixels(std::span<const std::uint8_t> bytes);
  void Put(const std::uint8_t* bytes, std::size_t from, std::size_t to);
  std::uint32_t* BandOf(std::uint64_t row);
  void Blacken(std::uint64_t pixel);
  // Row `y` of the picture, 0 at the top.
  const std::uint32_t* Row(std::uint64_t y) const;

  std::uint8_t header_[kHeaderBytes] = {};
  std::size_t header_filled_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t row_bytes_ = 0;  // of the bitmap, padded to a multiple of four
  std::uint32_t band_rows_ = 1;
  std::uint64_t row_ = 0;  // of the data, 0 at the bottom
  std::uint64_t column_ = 0;  // byte in the current row
  std::uint64_t pixel_bytes_ = 0;
  std::vector<std::unique_ptr<std::uint32_t[]>> bands_;
  bool too_large_ = false;
};

}  // namespace quillet
