// The values of a block of plain lines (shuffled_values.h) with the sums
// taken thirty-two bytes at a time, where the processor has AVX2. Inline,
// so that the reader's loop built for these instructions takes each block
// without a call, its constants and its state staying in registers.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/page/compressed_values.h"
#include "conversion/page/marked_bytes.h"
#include "conversion/page/shuffled_values.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_SHUFFLES_VALUES_BY32 1
#include <immintrin.h>
#endif

namespace quillet {

#if QUILLET_SHUFFLES_VALUES_BY32

inline bool ProcessorShufflesValuesBy32() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

// The tens of a line by the byte before its last digit, less the '0' of
// that last digit, once in each 16-byte lane. A shuffle takes a byte's low
// four bits: a digit's value, 10 for the line feed before a line of one
// digit, 0 for the cleared margin before a page.
inline constexpr std::array<std::uint8_t, 32> kTensLessZeroByByte = [] {
  std::array<std::uint8_t, 32> lanes{};
  for (std::size_t at = 0; at < lanes.size(); ++at) {
    lanes[at] = static_cast<std::uint8_t>((at % 16 < 10 ? 10 * (at % 16) : 0) - '0');
  }
  return lanes;
}();

// The values of a block of plain lines (ShuffledValues), thirty-two
// bytes at a time, for lines that end in `kLineEnd` (the LF of a line, or
// the CR of a CR LF line): every byte of base[0] to base[63] that is one
// ends a line's digits. The three bytes before `base` must be readable, and
// 8 bytes of room beyond the values written.
//
// The shuffles take the bytes as they stand, not less '0': a line's last
// digit is a digit, and the byte before it a digit, the line feed that
// ended the line before, or the cleared margin before a page (0, as the
// bytes before it). The byte before that counts only where the one after it
// is a digit: after a line feed, all ones give the hundreds' shuffle a
// high bit, and 0.
//
// A line takes two bytes at least, so each pair of bytes ends one line at
// most: the values are first taken a pair at a time, one byte for each
// pair, and then the pairs that end a line are gathered: sixteen bytes of
// the block take one table entry of eight, where each eight bytes would
// take one.
template <char kLineEnd>
__attribute__((target("avx2,popcnt"))) inline std::uint8_t* ShuffledValuesBy32(const std::uint8_t* base,
                                                                              std::uint8_t* out) {
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i tens = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTensLessZeroByByte.data()));
  const __m256i hundreds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kHundredsInEachLane.data()));
  __m256i pair_values[2], empty_pairs[2];
  for (int half = 0; half < 2; ++half) {
    const std::uint8_t* at = base + 32 * half;
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i before_last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2));
    const __m256i hundred_digits = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 3)),
                                                   _mm256_cmpeq_epi8(before_last, line_feed));
    const __m256i values = _mm256_add_epi8(
        last, _mm256_add_epi8(_mm256_shuffle_epi8(tens, before_last), _mm256_shuffle_epi8(hundreds, hundred_digits)));
    const __m256i ends =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8(kLineEnd));
    // The value of the line that ends in a pair, as the sum of the pair's
    // values times 0 or -1, negated.
    pair_values[half] = _mm256_abs_epi16(_mm256_maddubs_epi16(values, ends));
    empty_pairs[half] = _mm256_cmpeq_epi16(ends, _mm256_setzero_si256());
  }
  // Byte k of each lane is pair k of half 0's lane, byte 8 + k pair k of
  // half 1's: bytes 0 to 15, 32 to 47 of the block in the low lane, 16 to
  // 31, 48 to 63 in the high one; the mask's bits follow the same order.
  const __m256i pairs = _mm256_packus_epi16(pair_values[0], pair_values[1]);
  const auto taken = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(empty_pairs[0], empty_pairs[1])));
  const __m256i gathered =
      _mm256_shuffle_epi8(pairs, _mm256_set_m128i(MarkedInHalves(taken >> 16), MarkedInHalves(taken & 0xFFFF)));
  const __m128i low = _mm256_castsi256_si128(gathered), high = _mm256_extracti128_si256(gathered, 1);
  // In the page's order: bytes 0 to 15, 16 to 31, 32 to 47, 48 to 63.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
  out += __builtin_popcount(taken & 0xFF);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), high);
  out += __builtin_popcount((taken >> 16) & 0xFF);
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(low));
  out += __builtin_popcount((taken >> 8) & 0xFF);
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(high));
  return out + __builtin_popcount(taken >> 24);
}

#else

inline bool ProcessorShufflesValuesBy32() { return false; }

// Without AVX2 there is nothing wider than sixteen bytes.
template <char kLineEnd>
inline std::uint8_t* ShuffledValuesBy32(const std::uint8_t* base, std::uint8_t* out) {
  std::uint64_t ends = 0;
  for (unsigned at = 0; at < 64; ++at) ends |= std::uint64_t{base[at] == kLineEnd} << at;
  return ShuffledValues(base, ends, out);
}

#endif

}  // namespace quillet
