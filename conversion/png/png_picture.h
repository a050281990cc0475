// The picture of a page on its way into a PNG. It takes the bitmap's pixel
// bytes as the conversion writes them, and keeps the rows that they fill,
// so that they can be handed out top row first: the bitmap's first row is
// the bottom one, a PNG's the top one.
//
// Memory follows what the page's data really fills, never what its header
// claims, and stays bounded however much that is: rows are kept in bands
// of about a megabyte. The first bands are kept as they are, in place
// where they were filled (band_memory.h), enough for a whole screen. The
// bands beyond them go to a spill (pixels/spill.h), a file beside the PNG,
// as they are, and are read back when their turn comes: deflating them
// on the way there and inflating them again took longer than encoding
// the picture.
// Without a spill they are deflated and held in memory, so that even a
// run-length bomb that fills a huge picture with a few repeated bytes is
// held in a few megabytes more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/picture_extent.h"
#include "conversion/png/band_memory.h"
#include "conversion/pixels/spill.h"

namespace quillet {

// Bytes of bands kept as they are before the rest are spilled or
// deflated: a screen of 3840 x 1440 pixels. The picture of a screen thus
// never leaves memory.
inline constexpr std::size_t kPlainBandBytes = 16 << 20;

class PngPicture : public ByteOutput {
 public:
  // A picture of the page's `width` x `height` pixels. check() tells at
  // once whether a PNG can show a picture of that size at all. Without a
  // `spill` every band stays in memory.
  PngPicture(std::uint32_t width, std::uint32_t height, std::size_t plain_band_bytes = kPlainBandBytes,
             Spill* spill = nullptr);

  // Keeps the pixel bytes up to width x height pixels and drops the rest.
  // Returns false once the picture is known to fail (taller than a PNG may
  // be), so that the rest of the page is not expanded for nothing; check()
  // then says why, or spill_failed() when bands could not be spilled.
  // Throws std::bad_alloc when memory runs out.
  bool Store(std::span<const std::uint8_t> bytes) override;

  // After the last byte: whether a PNG can show the picture. When it can,
  // the last row is completed with black. Throws std::bad_alloc when the
  // memory for that is missing.
  PictureCheck Finish();
  PictureCheck check() const { return extent_.check(); }
  // The spill file could not be made or written: the PNG cannot be.
  bool spill_failed() const { return spill_failed_; }

  std::uint32_t width() const { return extent_.width(); }
  // Rows the data fills, the partial last one included (after Finish).
  std::uint32_t rows() const { return extent_.rows(); }
  std::size_t row_bytes() const { return extent_.row_bytes(); }

  // Rows are handed out in bands, bottom row of each band first, the
  // band of the bottom rows as number 0. Each call may reuse the memory
  // of the last one. Empty when a band cannot be restored.
  std::size_t band_count() const { return bands_.size() + (filled_ == 0 ? 0 : 1); }
  std::span<const std::uint8_t> Band(std::size_t index);

  // Bytes of memory the picture holds now.
  std::size_t held_bytes() const;

 private:
  // A finished band: in place in the band memory; in memory of its own,
  // deflated unless deflating would not make it smaller; or `size` bytes
  // at `offset` of the spill file, as it was filled.
  enum class Kept : std::uint8_t { InPlace, Held, HeldDeflated, Spilled };
  struct StoredBand {
    Kept kept = Kept::InPlace;
    std::uint64_t offset = 0;
    std::size_t size = 0;
    std::vector<std::uint8_t> bytes;
  };

  void Keep(std::span<const std::uint8_t> bytes);
  void StoreBand();
  std::span<std::uint8_t> Filling() const { return {memory_.data() + filling_at_, band_bytes_}; }
  // The band being filled, deflated into deflating_; empty when deflating
  // would not make it smaller.
  std::span<const std::uint8_t> DeflateFilling();
  // A band held deflated or spilled, as it was filled.
  std::span<const std::uint8_t> Restore(const StoredBand& band);

  const std::size_t plain_band_bytes_;
  Spill* const spill_;
  bool spill_failed_ = false;
  const std::uint64_t claimed_bytes_;  // of width x height pixels
  PictureExtent extent_;
  std::size_t band_bytes_ = 0;  // a whole number of rows
  std::vector<StoredBand> bands_;  // bottom band first
  // The bands kept in place, then the band being filled: at filling_at_,
  // right after them, filled_ bytes of it so far.
  BandMemory memory_;
  std::size_t filling_at_ = 0;
  std::size_t filled_ = 0;
  std::size_t memory_touched_ = 0;        // bytes of memory_ written so far
  std::vector<std::uint8_t> deflating_;   // room for one band deflated, or inflated
  std::vector<std::uint8_t> reading_;     // room for one band read back from the spill file
};

}  // namespace quillet
