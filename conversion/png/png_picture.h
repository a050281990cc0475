// The picture of a page on its way into a PNG. It takes the bitmap's pixel
// bytes as the conversion writes them, and keeps the rows that they fill,
// so that they can be handed out top row first: the bitmap's first row is
// the bottom one, a PNG's the top one.
//
// Memory follows what the page's data really fills, never what its header
// claims, and stays bounded however much that is: rows are kept in bands
// of about a megabyte. The first bands are kept as they are, enough for a
// whole screen; the bands beyond them are deflated, so that even a
// run-length bomb that fills a huge picture with a few repeated bytes is
// held in a few megabytes more. Once the deflated bands fill their share
// of memory too (rows of noise barely deflate), further bands go to a
// spill (band_spill.h), a file beside the PNG, and are read back when
// their turn comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/pixels/byte_sink.h"
#include "conversion/png/band_spill.h"

namespace quillet {

// The widest and tallest PNG we write. PNG's own limit is 2^31 - 1, but
// libpng, and the viewers built on it, refuse anything beyond a million
// pixels a side unless told otherwise, and a row of that width is already
// 3 MB of memory.
inline constexpr std::uint32_t kPngMaxSide = 1'000'000;

enum class PictureCheck {
  Ready,
  NoPicture,     // the header's width or height is 0
  NoWholePixel,  // the data gives fewer than three pixel bytes
  TooLarge,      // wider or taller than kPngMaxSide
};

// Bytes of bands kept as they are before the rest are deflated: a screen
// of 3840 x 1440 pixels. The picture of a screen is thus deflated only
// once, by the PNG encoder, which saves a fifth of the time.
inline constexpr std::size_t kPlainBandBytes = 16 << 20;

// Bytes of deflated bands held in memory before further bands are spilled
// to a file. The bands of a run-length bomb deflate to a few kilobytes
// each, so only rows that do not compress come near it.
inline constexpr std::size_t kDeflatedBandBytes = 16 << 20;

class PngPicture : public ByteOutput {
 public:
  // A picture of the page's `width` x `height` pixels. check() tells at
  // once whether a PNG can show a picture of that size at all. Without a
  // `spill` every band stays in memory.
  PngPicture(std::uint32_t width, std::uint32_t height, std::size_t plain_band_bytes = kPlainBandBytes,
             BandSpill* spill = nullptr, std::size_t deflated_band_bytes = kDeflatedBandBytes);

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
  PictureCheck check() const { return check_; }
  // The spill could not be made or written: the PNG cannot be.
  bool spill_failed() const { return spill_failed_; }

  std::uint32_t width() const { return width_; }
  // Rows the data fills, the partial last one included (after Finish).
  std::uint32_t rows() const { return rows_; }
  std::size_t row_bytes() const { return row_bytes_; }

  // Rows are handed out in bands, bottom row of each band first, the
  // band of the bottom rows as number 0. Each call may reuse the memory
  // of the last one. Empty when a band cannot be restored.
  std::size_t band_count() const { return bands_.size() + (filling_.empty() ? 0 : 1); }
  std::span<const std::uint8_t> Band(std::size_t index);

  // Bytes of memory the picture holds now.
  std::size_t held_bytes() const;

 private:
  // A finished band, deflated unless it is one of the first or deflating
  // would not make it smaller; in memory, or `size` bytes at `offset` of
  // the spill file.
  struct StoredBand {
    std::vector<std::uint8_t> bytes;
    bool deflated = false;
    bool spilled = false;
    std::uint64_t offset = 0;
    std::size_t size = 0;
  };

  void Measure(std::uint32_t height);
  void Keep(std::span<const std::uint8_t> bytes);
  void StoreBand();
  // The band being filled, deflated into deflating_; empty when deflating
  // would not make it smaller.
  std::span<const std::uint8_t> DeflateFilling();
  // A deflated or spilled band as it was filled.
  std::span<const std::uint8_t> Restore(const StoredBand& band);

  const std::size_t plain_band_bytes_;
  const std::size_t deflated_band_bytes_;
  BandSpill* const spill_;
  bool spill_failed_ = false;
  PictureCheck check_ = PictureCheck::Ready;
  std::uint32_t width_ = 0;
  std::uint32_t rows_ = 0;
  std::size_t row_bytes_ = 0;
  std::size_t band_bytes_ = 0;  // a whole number of rows
  std::uint64_t wanted_ = 0;    // pixel bytes of width x height pixels
  std::uint64_t tallest_ = 0;   // pixel bytes of kPngMaxSide rows
  std::uint64_t kept_ = 0;
  std::vector<StoredBand> bands_;        // bottom band first
  std::size_t plain_bands_held_ = 0;     // bytes of the bands kept as they are
  std::size_t deflated_bands_held_ = 0;  // bytes of the later bands held in memory
  std::vector<std::uint8_t> filling_;    // the band being filled, as it is
  std::vector<std::uint8_t> deflating_;  // room for one band deflated, or restored
  std::vector<std::uint8_t> reading_;    // room for one band read back from the spill file
};

}  // namespace quillet
