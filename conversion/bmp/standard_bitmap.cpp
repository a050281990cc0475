#include "conversion/bmp/standard_bitmap.h"

#include <algorithm>
#include <array>

#include "conversion/bmp/bmp_header.h"

namespace quillet {

namespace {

constexpr std::uint64_t kLargestBmpFile = 0xFFFFFFFF;
constexpr std::array<std::uint8_t, 4096> kBlack{};

}  // namespace

std::uint64_t BmpRowStride(std::uint32_t width) { return (std::uint64_t{width} * 3 + 3) / 4 * 4; }

std::uint32_t BmpRowsAtMost(std::uint32_t width) {
  if (width == 0) return kMaxPictureSide;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>((kLargestBmpFile - kBmpHeaderSize) / BmpRowStride(width), kMaxPictureSide));
}

StandardBitmap::StandardBitmap(RewritableOutput& file, std::uint32_t width, std::uint32_t height)
    : file_(file), extent_(width, height, BmpRowsAtMost(width)), sink_(file, kBitmapDrainPoints) {
  if (extent_.check() != PictureCheck::Ready) return;
  padding_ = static_cast<std::size_t>(BmpRowStride(width) - extent_.row_bytes());
  row_left_ = extent_.row_bytes();
  // The header's place, until the rows are counted. It says the width and
  // the rows the page claims meanwhile, so that a reader that follows the
  // bytes as they come (the browser's picture) knows the rows' layout.
  failed_ = !file_.Store(MakeBmpHeader(width, height, 0));
}

bool StandardBitmap::Store(std::span<const std::uint8_t> bytes) {
  if (failed_ || extent_.check() != PictureCheck::Ready) return false;
  bytes = bytes.first(extent_.Admit(bytes.size()));
  if (extent_.check() != PictureCheck::Ready) return false;
  // A pixel goes to the file only once it is whole: the bytes of one the
  // data never completes are no part of the picture.
  if (held_ > 0) {
    const std::size_t now = std::min(bytes.size(), pixel_.size() - held_);
    std::copy_n(bytes.begin(), now, pixel_.begin() + static_cast<std::ptrdiff_t>(held_));
    held_ += now;
    bytes = bytes.subspan(now);
    if (held_ < pixel_.size()) return true;
    Put(pixel_);
    held_ = 0;
  }
  held_ = bytes.size() % pixel_.size();
  Put(bytes.first(bytes.size() - held_));
  std::copy(bytes.end() - static_cast<std::ptrdiff_t>(held_), bytes.end(), pixel_.begin());
  return !failed_ && !extent_.full();
}

void StandardBitmap::Put(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || failed_) return;
  if (padding_ == 0) {
    // Rows without padding are the pixel bytes as they come.
    failed_ = !file_.Store(bytes);
  } else {
    PutRowBytes(bytes);
    failed_ = sink_.failed();
  }
}

void StandardBitmap::PutRowBytes(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t now = std::min(bytes.size(), row_left_);
    sink_.Put(bytes.first(now));
    bytes = bytes.subspan(now);
    row_left_ -= now;
    if (row_left_ == 0) {
      sink_.Put(std::span(kBlack).first(padding_));
      row_left_ = extent_.row_bytes();
    }
  }
}

void StandardBitmap::PutBlack(std::uint64_t count) {
  while (count > 0) {
    const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBlack.size()));
    if (padding_ == 0) {
      sink_.Put(std::span(kBlack).first(now));
    } else {
      PutRowBytes(std::span(kBlack).first(now));
    }
    count -= now;
  }
}

PictureCheck StandardBitmap::Finish() {
  if (failed_ || extent_.Finish() != PictureCheck::Ready) return extent_.check();
  // The rest of the last row is black, the place of an incomplete pixel
  // included.
  PutBlack(std::uint64_t{extent_.rows()} * extent_.row_bytes() - (extent_.kept() - held_));
  const std::uint64_t image_size = std::uint64_t{extent_.rows()} * BmpRowStride(extent_.width());
  failed_ = !sink_.Flush() ||
            !file_.Rewrite(0, MakeBmpHeader(extent_.width(), extent_.rows(), static_cast<std::uint32_t>(image_size)));
  return extent_.check();
}

}  // namespace quillet
