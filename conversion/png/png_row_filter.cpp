#include "conversion/png/png_row_filter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/png/png_picture.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_FILTER_VECTORS 1
#endif

namespace quillet {

namespace {

// Each filter looks at the same byte of the pixel to the left: the loops
// take the row and the row above each also from a pixel earlier, where a
// pixel of zeros stands before the first.
constexpr std::size_t kPixelBytes = 3;

// Every loop below is one plain pass over a row, with no dependence from
// one byte to the next, so that the compiler turns it into vector code.
// Each stays a function of its own: inlined together into Filter, the
// same vector code ran about a third slower. On x86-64 each is built twice,
// also for AVX2, whose vectors are twice as wide as those every x86-64
// has, and the loader picks the one the processor can run, which is then
// reached through that choice and never inlined: the filters of a 1080p
// photograph take about 40 million instructions, not 93. With AVX2 they
// now give way to vectors of our own below, 17 million: the swap of each
// five pixels, then all four filters and the five sums in one pass. The
// loops here take the ends of rows and the processors without AVX2.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_ROW_LOOP [[gnu::target_clones("avx2", "default")]]
#else
#define QUILLET_ROW_LOOP [[gnu::noinline]]
#endif

QUILLET_ROW_LOOP void PlainSwapToRgb(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t count) {
  for (std::size_t i = 0; i < count; i += kPixelBytes) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
}

QUILLET_ROW_LOOP void SubtractLeft(const std::uint8_t* row, const std::uint8_t* left, std::uint8_t* out,
                                    std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - left[i]);
}

QUILLET_ROW_LOOP void SubtractUp(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - up[i]);
}

QUILLET_ROW_LOOP void SubtractAverage(const std::uint8_t* row, const std::uint8_t* left, const std::uint8_t* up,
                                       std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(row[i] - ((left[i] + up[i]) >> 1));
}

// The predictor is whichever of left, up and up-left is nearest to
// left + up - up-left, preferring them in that order. The distances need
// nine bits; in 16-bit lanes the compiler fits eight bytes to a vector.
QUILLET_ROW_LOOP void SubtractPaeth(const std::uint8_t* row, const std::uint8_t* left_row, const std::uint8_t* up,
                                     const std::uint8_t* corner_row, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t left = left_row[i];
    const std::int16_t above = up[i];
    const std::int16_t corner = corner_row[i];
    const std::int16_t rise = static_cast<std::int16_t>(above - corner);
    const std::int16_t step = static_cast<std::int16_t>(left - corner);
    const std::int16_t both = static_cast<std::int16_t>(rise + step);
    const std::int16_t from_left = rise < 0 ? -rise : rise;
    const std::int16_t from_above = step < 0 ? -step : step;
    const std::int16_t from_corner = both < 0 ? -both : both;
    const std::int16_t predicted = (from_left <= from_above && from_left <= from_corner) ? left
                                   : from_above <= from_corner                           ? above
                                                                                         : corner;
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// A difference read as a signed byte: its magnitude is the smaller of the
// byte and its negation, 128 at most. Stretches of 256 bytes are summed in
// 16 bits, which lets the compiler sum sixteen at a time in a vector.
QUILLET_ROW_LOOP std::uint32_t SumOfMagnitudes(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::size_t kStretch = 256;
  std::uint32_t sum = 0;
  for (std::size_t start = 0; start < count; start += kStretch) {
    const std::size_t end = std::min(count, start + kStretch);
    std::uint16_t stretch_sum = 0;
    for (std::size_t i = start; i < end; ++i) {
      const std::uint8_t negated = static_cast<std::uint8_t>(0 - bytes[i]);
      stretch_sum = static_cast<std::uint16_t>(stretch_sum + std::min(bytes[i], negated));
    }
    sum += stretch_sum;
  }
  return sum;
}
// A row of kMaxPictureSide pixels sums to less than 2^32.
static_assert(std::uint64_t{kMaxPictureSide} * kPixelBytes * 128 < (std::uint64_t{1} << 32));

#ifdef QUILLET_FILTER_VECTORS

// Five pixels at a time, each 16-byte load reordered by one shuffle: the
// compiler's own vectors of three-byte steps took two thirds more
// instructions and twice the time.
// The last 16 bytes of the row go plainly, so that nothing is read or
// written past it.
[[gnu::target("avx2")]] void VectorSwapToRgb(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + i), _mm_shuffle_epi8(pixels, order));
  }
  PlainSwapToRgb(bgr + i, rgb + i, count - i);
}

// All ones in the bytes where `a` is at most `b`, unsigned.
[[gnu::target("avx2")]] inline __m256i AtMost(__m256i a, __m256i b) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a);
}

// Paeth in bytes, 32 at a time rather than the plain loop's 16 words: the
// distances of left and up from the estimate are those of up and left
// from the corner, at most 255; the corner's is their sum when both lie
// on one side of the corner, else their difference. That sum may pass
// 255 and saturates, which leaves each comparison as it was.
[[gnu::target("avx2")]] inline __m256i PaethEstimate(__m256i left, __m256i above, __m256i corner) {
  const __m256i above_high = _mm256_max_epu8(above, corner);
  const __m256i left_high = _mm256_max_epu8(left, corner);
  const __m256i from_left = _mm256_sub_epi8(above_high, _mm256_min_epu8(above, corner));
  const __m256i from_above = _mm256_sub_epi8(left_high, _mm256_min_epu8(left, corner));
  // All ones where up and left lie on one side of the corner.
  const __m256i above_not_lower = _mm256_cmpeq_epi8(above_high, above);
  const __m256i one_side = _mm256_cmpeq_epi8(above_not_lower, _mm256_cmpeq_epi8(left_high, left));
  const __m256i nearer = _mm256_min_epu8(from_left, from_above);
  const __m256i from_corner = _mm256_blendv_epi8(_mm256_sub_epi8(_mm256_max_epu8(from_left, from_above), nearer),
                                                 _mm256_adds_epu8(from_left, from_above), one_side);
  const __m256i take_left = _mm256_and_si256(_mm256_cmpeq_epi8(nearer, from_left), AtMost(from_left, from_corner));
  const __m256i take_above = AtMost(from_above, from_corner);
  return _mm256_blendv_epi8(_mm256_blendv_epi8(corner, above, take_above), left, take_left);
}

// The magnitude of a signed byte is its absolute value, which for -128 is
// 128 unsigned; the sums of those against zero add eight at a time.
[[gnu::target("avx2")]] inline __m256i AddMagnitudes(__m256i sums, __m256i differences) {
  return _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_abs_epi8(differences), _mm256_setzero_si256()));
}

[[gnu::target("avx2")]] inline std::uint32_t LaneSum(__m256i sums) {
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si64(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
}

// All four filters of a row and the sums of magnitudes of those and of the
// row itself, in one pass: each byte of the row, the row above and their
// left neighbours is read once for all, and each difference summed as it
// is made rather than read again. The last bytes, fewer than 32, go
// plainly.
[[gnu::target("avx2")]] void VectorFilters(const std::uint8_t* row, const std::uint8_t* left_row,
                                           const std::uint8_t* up, const std::uint8_t* corner_row, std::size_t count,
                                           const std::array<std::uint8_t*, 4>& outs,
                                           std::array<std::uint32_t, 5>& sums) {
  const __m256i low_bits = _mm256_set1_epi8(1);
  __m256i lanes[5] = {};
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left_row + i));
    const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + i));
    const __m256i corner = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(corner_row + i));
    // The average rounded down: the instruction's rounds up where the two
    // differ in their lowest bit.
    const __m256i average =
        _mm256_sub_epi8(_mm256_avg_epu8(left, above), _mm256_and_si256(_mm256_xor_si256(left, above), low_bits));
    const __m256i filtered[4] = {_mm256_sub_epi8(bytes, left), _mm256_sub_epi8(bytes, above),
                                 _mm256_sub_epi8(bytes, average),
                                 _mm256_sub_epi8(bytes, PaethEstimate(left, above, corner))};
    lanes[0] = AddMagnitudes(lanes[0], bytes);
    for (std::size_t filter = 0; filter < 4; ++filter) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(outs[filter] + i), filtered[filter]);
      lanes[filter + 1] = AddMagnitudes(lanes[filter + 1], filtered[filter]);
    }
  }
  const std::size_t rest = count - i;
  SubtractLeft(row + i, left_row + i, outs[0] + i, rest);
  SubtractUp(row + i, up + i, outs[1] + i, rest);
  SubtractAverage(row + i, left_row + i, up + i, outs[2] + i, rest);
  SubtractPaeth(row + i, left_row + i, up + i, corner_row + i, outs[3] + i, rest);
  sums[0] = LaneSum(lanes[0]) + SumOfMagnitudes(row + i, rest);
  for (std::size_t filter = 0; filter < 4; ++filter) {
    sums[filter + 1] = LaneSum(lanes[filter + 1]) + SumOfMagnitudes(outs[filter] + i, rest);
  }
}

#endif

bool FilterVectors() {
#ifdef QUILLET_FILTER_VECTORS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

void SwapToRgb(const std::uint8_t* bgr, std::uint8_t* rgb, std::size_t count) {
#ifdef QUILLET_FILTER_VECTORS
  if (FilterVectors()) return VectorSwapToRgb(bgr, rgb, count);
#endif
  PlainSwapToRgb(bgr, rgb, count);
}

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
  const std::uint8_t* const left = current_.data();
  const std::uint8_t* const corner = prior_.data();
  std::uint8_t* const row = current_.data() + kPixelBytes;
  const std::uint8_t* const up = prior_.data() + kPixelBytes;
  SwapToRgb(bgr_row.data(), row, row_bytes_);
  // By the filter's number; None's is the row as it is.
  std::array<std::uint32_t, 5> sums{};
  const std::array<std::uint8_t*, 4> candidates = {Candidate(PngFilter::Sub), Candidate(PngFilter::Up),
                                                   Candidate(PngFilter::Average), Candidate(PngFilter::Paeth)};
  if (FilterVectors()) {
#ifdef QUILLET_FILTER_VECTORS
    VectorFilters(row, left, up, corner, row_bytes_, candidates, sums);
#endif
  } else {
    SubtractLeft(row, left, candidates[0], row_bytes_);
    SubtractUp(row, up, candidates[1], row_bytes_);
    SubtractAverage(row, left, up, candidates[2], row_bytes_);
    SubtractPaeth(row, left, up, corner, candidates[3], row_bytes_);
    sums[0] = SumOfMagnitudes(row, row_bytes_);
    for (std::size_t filter = 0; filter < 4; ++filter) {
      sums[filter + 1] = SumOfMagnitudes(candidates[filter], row_bytes_);
    }
  }

  // Unfiltered, the row is stored as it is, after the zero that numbers
  // None: the last zero of the pixel before the row.
  const std::uint8_t* best = row;
  std::uint32_t least = sums[0];
  for (std::size_t filter = 0; filter < 4; ++filter) {
    if (sums[filter + 1] < least) {
      least = sums[filter + 1];
      best = candidates[filter];
    }
  }
  return {best - 1, 1 + row_bytes_};
}

}  // namespace quillet
