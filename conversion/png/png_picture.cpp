/*
 * Collects pixel bytes into bands of whole rows and hands the bands out again by number. Store
 * trims the input to the picture and copies it into the band being filled; each full band stays in
 * place, is spilled, or is held in memory of its own. Finish completes the last, partial band,
 * which is never stored like the others but read from where it was filled. Bands are read only
 * after Finish, since reading reuses the buffer that deflating needs.
 */
#include "conversion/png/png_picture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zlib.h>

namespace quillet {

namespace {

// Rows are deflated in bands of about this size: large enough for deflate
// to find the repeats of a screen, small enough that the band being filled
// costs little.
constexpr std::size_t kBandTarget = 1 << 20;

}  // namespace

PngPicture::PngPicture(std::uint32_t width, std::uint32_t height, std::size_t plain_band_bytes, Spill* spill)
    : plain_band_bytes_(plain_band_bytes),
      spill_(spill),
      claimed_bytes_(std::uint64_t{width} * height * 3),
      extent_(width, height) {
  // For a picture that fails the check band_bytes_ stays 0; Store turns such a picture away before
  // Keep divides by it. Otherwise rows of 5760 bytes give 182 rows, 1,048,320 bytes, and a row
  // longer than the target is a band by itself.
  if (extent_.check() == PictureCheck::Ready) {
    band_bytes_ = std::max<std::size_t>(1, kBandTarget / row_bytes()) * row_bytes();
  }
}

bool PngPicture::Store(std::span<const std::uint8_t> bytes) {
  if (extent_.check() != PictureCheck::Ready || spill_failed_) return false;
  if (bytes.empty()) return true;
  bytes = bytes.first(extent_.Admit(bytes.size()));
  // Admitting the bytes can itself settle that the picture fails, so the check is asked again
  // before any are kept.
  if (extent_.check() != PictureCheck::Ready) return false;
  Keep(bytes);
  return !spill_failed_;
}

void PngPicture::Keep(std::span<const std::uint8_t> bytes) {
  if (memory_.data() == nullptr) {
    // Room for the bands kept in place and one more, no more than the
    // header's picture can fill; only what the data fills is touched.
    const std::uint64_t picture_bands = (claimed_bytes_ + band_bytes_ - 1) / band_bytes_;
    // With 16 MB of plain bands and bands of 1,048,320 bytes the limit is 16 + 1; a picture of
    // 1920 x 1080 needs only 6, so 6 are reserved.
    memory_.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(plain_band_bytes_ / band_bytes_ + 1, picture_bands)) *
                    band_bytes_);
  }
  while (!bytes.empty()) {
    const std::size_t now = std::min(bytes.size(), band_bytes_ - filled_);
    std::memcpy(Filling().data() + filled_, bytes.data(), now);
    filled_ += now;
    memory_touched_ = std::max(memory_touched_, filling_at_ + filled_);
    bytes = bytes.subspan(now);
    if (filled_ == band_bytes_) StoreBand();
  }
}

void PngPicture::StoreBand() {
  StoredBand band;
  band.size = band_bytes_;
  // Once a band would end past the limit, filling_at_ stops moving and every later band is filled
  // in that same room.
  if (filling_at_ + band_bytes_ <= plain_band_bytes_) {
    // Kept where it was filled; the next band is filled right after it.
    band.offset = filling_at_;
    filling_at_ += band_bytes_;
  } else if (spill_ != nullptr) {
    band.kept = Kept::Spilled;
    spill_failed_ = !spill_->Append(Filling(), band.offset);
  } else {
    std::span<const std::uint8_t> kept = DeflateFilling();
    band.kept = kept.empty() ? Kept::Held : Kept::HeldDeflated;
    if (kept.empty()) kept = Filling();
    band.size = kept.size();
    // Copied, because both the filling room and deflating_ are overwritten by the next band.
    band.bytes.assign(kept.begin(), kept.end());
  }
  bands_.push_back(std::move(band));
  filled_ = 0;
}

std::span<const std::uint8_t> PngPicture::DeflateFilling() {
  // Sized for the worst case, so that compress2 cannot run out of room even when the band does not
  // shrink.
  if (deflating_.empty()) deflating_.resize(compressBound(static_cast<uLong>(band_bytes_)));
  uLongf size = static_cast<uLongf>(deflating_.size());
  const int result =
      compress2(deflating_.data(), &size, Filling().data(), static_cast<uLong>(band_bytes_), Z_BEST_SPEED);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  if (result != Z_OK || size >= band_bytes_) return {};
  return {deflating_.data(), size};
}

PictureCheck PngPicture::Finish() {
  if (extent_.Finish() != PictureCheck::Ready) return extent_.check();
  // The bytes of a pixel the data left incomplete, and the rest of the
  // last row, are black.
  const std::uint64_t pixels = extent_.kept() / 3;
  const std::size_t band_rows = band_bytes_ / row_bytes();
  const std::size_t last_band_size = (rows() - bands_.size() * band_rows) * row_bytes();
  // With those bands, 1,100,000 bytes kept are 366,666 whole pixels in 191 rows: one band is
  // stored, 51,678 bytes lie in the last, and 162 zeros complete its 9 rows.
  filled_ = static_cast<std::size_t>(pixels * 3 - bands_.size() * band_bytes_);
  if (filled_ < last_band_size) {
    std::memset(Filling().data() + filled_, 0, last_band_size - filled_);
    filled_ = last_band_size;
    memory_touched_ = std::max(memory_touched_, filling_at_ + filled_);
  }
  return PictureCheck::Ready;
}

std::span<const std::uint8_t> PngPicture::Band(std::size_t index) {
  // The partial last band has no entry in bands_.
  if (index == bands_.size()) return Filling().first(filled_);
  const StoredBand& band = bands_[index];
  switch (band.kept) {
    case Kept::InPlace: return {memory_.data() + band.offset, band.size};
    case Kept::Held: return band.bytes;
    case Kept::HeldDeflated:
    case Kept::Spilled: break;
  }
  return Restore(band);
}

std::span<const std::uint8_t> PngPicture::Restore(const StoredBand& band) {
  if (band.kept == Kept::Spilled) {
    reading_.resize(band.size);
    if (!spill_->ReadAt(band.offset, reading_)) return {};
    return reading_;
  }
  // Deflating is over by now, so its buffer takes the inflated band.
  if (deflating_.size() < band_bytes_) deflating_.resize(band_bytes_);
  uLongf size = static_cast<uLongf>(band_bytes_);
  const int result = uncompress(deflating_.data(), &size, band.bytes.data(), static_cast<uLong>(band.bytes.size()));
  // A band of any other size is refused, as the rest of the buffer would hold bytes of something
  // else.
  if (result != Z_OK || size != band_bytes_) return {};
  return {deflating_.data(), band_bytes_};
}

std::size_t PngPicture::held_bytes() const {
  std::size_t held = memory_touched_ + deflating_.capacity() + reading_.capacity() + bands_.capacity() * sizeof(StoredBand);
  for (const StoredBand& band : bands_) held += band.bytes.capacity();
  return held;
}

}  // namespace quillet
