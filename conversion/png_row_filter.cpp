#include "conversion/png_row_filter.h"

#include <utility>

#include "conversion/png_picture.h"

namespace quillet {

namespace {

// Each filter looks at the same byte of the pixel to the left.
constexpr std::size_t kPixelBytes = 3;

// Every loop below is one plain pass over a row, with no dependence from
// one byte to the next, so that the compiler turns it into vector code.

void SwapToRgb(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t count) {
  for (std::size_t i = 0; i < count; i += kPixelBytes) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
}

void SubtractLeft(const std::uint8_t* row, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - kPixelBytes]);
}

void SubtractUp(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
}

void SubtractAverage(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - kPixelBytes] + up[i]) >> 1));
  }
}

// The predictor is whichever of left, up and up-left is nearest to
// left + up - up-left, preferring them in that order.
void SubtractPaeth(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t left = row[i - kPixelBytes];
    const std::int16_t above = up[i];
    const std::int16_t corner = up[i - kPixelBytes];
    const std::int16_t to_left = static_cast<std::int16_t>(above - corner);
    const std::int16_t to_above = static_cast<std::int16_t>(left - corner);
    const std::int16_t from_left = to_left < 0 ? static_cast<std::int16_t>(-to_left) : to_left;
    const std::int16_t from_above = to_above < 0 ? static_cast<std::int16_t>(-to_above) : to_above;
    const std::int16_t sum = static_cast<std::int16_t>(to_left + to_above);
    const std::int16_t from_corner = sum < 0 ? static_cast<std::int16_t>(-sum) : sum;
    const std::int16_t predicted = (from_left <= from_above && from_left <= from_corner) ? left
                                   : from_above <= from_corner                           ? above
                                                                                         : corner;
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// At most 128 a byte: a row of kPngMaxSide pixels sums to less than 2^32.
std::uint32_t SumOfMagnitudes(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int8_t value = static_cast<std::int8_t>(bytes[i]);
    sum += static_cast<std::uint32_t>(value < 0 ? -value : value);
  }
  return sum;
}
static_assert(std::uint64_t{kPngMaxSide} * kPixelBytes * 128 < (std::uint64_t{1} << 32));

}  // namespace

PngRowFilter::PngRowFilter(std::size_t row_bytes)
    : row_bytes_(row_bytes),
      prior_(kPixelBytes + row_bytes, 0),
      current_(kPixelBytes + row_bytes, 0),
      candidates_(4 * (1 + row_bytes), 0) {
  for (const PngFilter filter : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
    Candidate(filter)[-1] = static_cast<std::uint8_t>(filter);
  }
}

std::uint8_t* PngRowFilter::Candidate(PngFilter filter) {
  return candidates_.data() + (static_cast<std::size_t>(filter) - 1) * (1 + row_bytes_) + 1;
}

std::span<const std::uint8_t> PngRowFilter::Filter(std::span<const std::uint8_t> bgr_row) {
  std::swap(prior_, current_);
  std::uint8_t* const row = current_.data() + kPixelBytes;
  const std::uint8_t* const up = prior_.data() + kPixelBytes;
  SwapToRgb(bgr_row.data(), row, row_bytes_);
  SubtractLeft(row, Candidate(PngFilter::Sub), row_bytes_);
  SubtractUp(row, up, Candidate(PngFilter::Up), row_bytes_);
  SubtractAverage(row, up, Candidate(PngFilter::Average), row_bytes_);
  SubtractPaeth(row, up, Candidate(PngFilter::Paeth), row_bytes_);

  // Unfiltered, the row is stored as it is, after the zero that numbers
  // None: the last zero of the pixel before the row.
  const std::uint8_t* best = row;
  std::uint32_t least = SumOfMagnitudes(row, row_bytes_);
  for (const PngFilter filter : {PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
    const std::uint32_t sum = SumOfMagnitudes(Candidate(filter), row_bytes_);
    if (sum < least) {
      least = sum;
      best = Candidate(filter);
    }
  }
  return {best - 1, 1 + row_bytes_};
}

}  // namespace quillet
