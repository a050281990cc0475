#include "conversion/png/png_picture.h"

#include <algorithm>
#include <new>
#include <zlib.h>

namespace quillet {

namespace {

// Rows are deflated in bands of about this size: large enough for deflate
// to find the repeats of a screen, small enough that the band being filled
// costs little.
constexpr std::size_t kBandTarget = 1 << 20;

}  // namespace

PngPicture::PngPicture(std::uint32_t width, std::uint32_t height, std::size_t plain_band_bytes, BandSpill* spill,
                       std::size_t deflated_band_bytes)
    : plain_band_bytes_(plain_band_bytes), deflated_band_bytes_(deflated_band_bytes), spill_(spill), width_(width) {
  Measure(height);
}

bool PngPicture::Store(std::span<const std::uint8_t> bytes) {
  if (check_ != PictureCheck::Ready || spill_failed_) return false;
  if (bytes.empty()) return true;
  // Pixel bytes beyond width x height pixels are no part of the picture.
  bytes = bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), wanted_ - kept_)));
  // A whole pixel beyond kPngMaxSide rows would make the PNG too tall.
  if (kept_ + bytes.size() >= tallest_ + 3) {
    check_ = PictureCheck::TooLarge;
    return false;
  }
  Keep(bytes);
  return !spill_failed_;
}

void PngPicture::Measure(std::uint32_t height) {
  if (width_ == 0 || height == 0) {
    check_ = PictureCheck::NoPicture;
    return;
  }
  if (width_ > kPngMaxSide) {
    check_ = PictureCheck::TooLarge;
    return;
  }
  row_bytes_ = std::size_t{width_} * 3;
  band_bytes_ = std::max<std::size_t>(1, kBandTarget / row_bytes_) * row_bytes_;
  wanted_ = std::uint64_t{row_bytes_} * height;
  tallest_ = std::uint64_t{row_bytes_} * kPngMaxSide;
}

void PngPicture::Keep(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t now = std::min(bytes.size(), band_bytes_ - filling_.size());
    // Grow as the data comes, but never beyond one band.
    if (filling_.capacity() < filling_.size() + now) {
      filling_.reserve(std::min(band_bytes_, std::max(filling_.size() + now, 2 * filling_.capacity())));
    }
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(now));
    kept_ += now;
    bytes = bytes.subspan(now);
    if (filling_.size() == band_bytes_) StoreBand();
  }
}

void PngPicture::StoreBand() {
  StoredBand band;
  if (plain_bands_held_ + filling_.size() <= plain_band_bytes_) {
    band.bytes = filling_;
    plain_bands_held_ += filling_.size();
  } else {
    std::span<const std::uint8_t> kept = DeflateFilling();
    band.deflated = !kept.empty();
    if (kept.empty()) kept = filling_;
    band.size = kept.size();
    if (spill_ == nullptr || deflated_bands_held_ + kept.size() <= deflated_band_bytes_) {
      band.bytes.assign(kept.begin(), kept.end());
      deflated_bands_held_ += kept.size();
    } else {
      band.spilled = true;
      spill_failed_ = !spill_->Append(kept, band.offset);
    }
  }
  bands_.push_back(std::move(band));
  filling_.clear();
}

std::span<const std::uint8_t> PngPicture::DeflateFilling() {
  if (deflating_.empty()) deflating_.resize(compressBound(static_cast<uLong>(band_bytes_)));
  uLongf size = static_cast<uLongf>(deflating_.size());
  const int result = compress2(deflating_.data(), &size, filling_.data(), static_cast<uLong>(filling_.size()),
                               Z_BEST_SPEED);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (result != Z_OK || size >= filling_.size()) return {};
  return {deflating_.data(), size};
}

PictureCheck PngPicture::Finish() {
  if (check_ != PictureCheck::Ready) return check_;
  const std::uint64_t pixels = kept_ / 3;
  if (pixels == 0) return check_ = PictureCheck::NoWholePixel;
  rows_ = static_cast<std::uint32_t>((pixels + width_ - 1) / width_);
  // The bytes of a pixel the data left incomplete, and the rest of the
  // last row, are black.
  const std::size_t band_rows = band_bytes_ / row_bytes_;
  const std::size_t last_band_size = (rows_ - bands_.size() * band_rows) * row_bytes_;
  filling_.resize(static_cast<std::size_t>(pixels * 3 - bands_.size() * band_bytes_));
  filling_.reserve(last_band_size);
  filling_.resize(last_band_size, 0);
  return PictureCheck::Ready;
}

std::span<const std::uint8_t> PngPicture::Band(std::size_t index) {
  if (index == bands_.size()) return filling_;
  const StoredBand& band = bands_[index];
  if (!band.deflated && !band.spilled) return band.bytes;
  return Restore(band);
}

std::span<const std::uint8_t> PngPicture::Restore(const StoredBand& band) {
  std::span<const std::uint8_t> stored = band.bytes;
  if (band.spilled) {
    reading_.resize(band.size);
    if (!spill_->ReadAt(band.offset, reading_)) return {};
    if (!band.deflated) return reading_;
    stored = reading_;
  }
  if (deflating_.size() < band_bytes_) deflating_.resize(band_bytes_);
  uLongf size = static_cast<uLongf>(band_bytes_);
  const int result = uncompress(deflating_.data(), &size, stored.data(), static_cast<uLong>(stored.size()));
  if (result != Z_OK || size != band_bytes_) return {};
  return {deflating_.data(), band_bytes_};
}

std::size_t PngPicture::held_bytes() const {
  std::size_t held = filling_.capacity() + deflating_.capacity() + reading_.capacity() +
                     bands_.capacity() * sizeof(StoredBand);
  for (const StoredBand& band : bands_) held += band.bytes.capacity();
  return held;
}

}  // namespace quillet
