#include "conversion/pixels/picture_extent.h"

#include <algorithm>

namespace quillet {

PictureExtent::PictureExtent(std::uint32_t width, std::uint32_t height, std::uint32_t tallest) : width_(width) {
  if (width == 0 || height == 0) {
    check_ = PictureCheck::NoPicture;
    return;
  }
  if (width > kMaxPictureSide) {
    check_ = PictureCheck::TooLarge;
    return;
  }
  if (tallest < kMaxPictureSide) too_tall_ = PictureCheck::TooManyBytes;
  row_bytes_ = std::size_t{width} * 3;
  wanted_ = std::uint64_t{row_bytes_} * height;
  tallest_ = std::uint64_t{row_bytes_} * std::min(tallest, kMaxPictureSide);
}

std::size_t PictureExtent::Admit(std::size_t offered) {
  if (check_ != PictureCheck::Ready) return 0;
  seen_ += std::min<std::uint64_t>(offered, wanted_ - seen_);
  // A row holds whole pixels, so the bytes of a pixel beyond the tallest
  // rows make a row too many only once the pixel is whole; until then
  // they are no part of the picture.
  if (seen_ >= tallest_ + 3) {
    check_ = too_tall_;
    return 0;
  }
  const std::uint64_t admitted = std::min(seen_, tallest_) - kept_;
  kept_ += admitted;
  return static_cast<std::size_t>(admitted);
}

PictureCheck PictureExtent::Finish() {
  if (check_ != PictureCheck::Ready) return check_;
  const std::uint64_t pixels = kept_ / 3;
  if (pixels == 0) return check_ = PictureCheck::NoWholePixel;
  rows_ = static_cast<std::uint32_t>((pixels + width_ - 1) / width_);
  return check_;
}

}  // namespace quillet
