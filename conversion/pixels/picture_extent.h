// The picture that a page's pixel bytes fill, whatever file shows it: as
// wide as the page's header says, as tall as the rows its data fills and
// never taller than the header claims. Pixel bytes beyond width x height
// pixels are no part of it. A few bytes of packed page can fill a picture
// of any size the header claims, so a picture has limits: a page beyond
// them is refused, not written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

// The widest and tallest picture we write. PNG's own limit is 2^31 - 1,
// but libpng, and the viewers built on it, refuse anything beyond a
// million pixels a side unless told otherwise, and a row of that width is
// already 3 MB of memory. A bitmap keeps to the same limits.
inline constexpr std::uint32_t kMaxPictureSide = 1'000'000;

enum class PictureCheck {
  Ready,
  NoPicture,     // the header's width or height is 0
  NoWholePixel,  // the data gives fewer than three pixel bytes
  TooLarge,      // wider or taller than kMaxPictureSide
  TooManyBytes,  // more rows than the file's format can hold
};

class PictureExtent {
 public:
  // A picture of at most `width` x `height` pixels and at most `tallest`
  // rows: kMaxPictureSide, or fewer where the file's format can say no
  // more. check() tells at once whether there can be a picture at all.
  PictureExtent(std::uint32_t width, std::uint32_t height, std::uint32_t tallest = kMaxPictureSide);

  // How many of `offered` further pixel bytes belong to the picture: those
  // beyond width x height pixels do not. Once a whole pixel would lie
  // beyond the tallest picture, none do, and check() says why.
  std::size_t Admit(std::size_t offered);
  // Whether no further byte can belong to the picture.
  bool full() const { return seen_ == wanted_; }

  // After the last byte: NoWholePixel when the data gave none, otherwise
  // Ready with rows() counted.
  PictureCheck Finish();
  PictureCheck check() const { return check_; }

  std::uint32_t width() const { return width_; }
  std::size_t row_bytes() const { return row_bytes_; }
  // Pixel bytes admitted, the bytes of an incomplete last pixel included.
  std::uint64_t kept() const { return kept_; }
  // Rows the data fills, the partial last one included (after Finish).
  std::uint32_t rows() const { return rows_; }

 private:
  PictureCheck check_ = PictureCheck::Ready;
  PictureCheck too_tall_ = PictureCheck::TooLarge;
  std::uint32_t width_;
  std::uint32_t rows_ = 0;
  std::size_t row_bytes_ = 0;
  std::uint64_t wanted_ = 0;   // pixel bytes of width x height pixels
  std::uint64_t tallest_ = 0;  // pixel bytes of the tallest picture
  std::uint64_t seen_ = 0;     // pixel bytes within width x height pixels
  std::uint64_t kept_ = 0;
};

}  // namespace quillet
