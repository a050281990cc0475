// The values of a block of plain lines (shuffled_values.h) with the sums
// taken thirty-two bytes at a time, where the processor has AVX2. Inline,
// so that the reader's loop built for these instructions takes each block
// without a call, its constants and its state staying in registers.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/page/compressed_values.h"
#include "conversion/page/shuffled_values.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_SHUFFLES_VALUES_BY32 1
#include <immintrin.h>
#endif

namespace quillet {

#if QUILLET_SHUFFLES_VALUES_BY32

inline bool ProcessorShufflesValuesBy32() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

// For each 8-bit mask, the positions of its set bits, lowest first; a
// byte with its high bit set makes a shuffle give 0.
inline constexpr std::array<std::array<std::uint8_t, 8>, 256> kMarkedPositions = [] {
  std::array<std::array<std::uint8_t, 8>, 256> positions{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    positions[mask].fill(0x80);
    unsigned taken = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (mask & (1u << bit)) positions[mask][taken++] = static_cast<std::uint8_t>(bit);
    }
  }
  return positions;
}();

// Appends the bytes of the low half of `values` that `mask` marks.
__attribute__((target("ssse3,popcnt"))) inline std::uint8_t* AppendMarked(__m128i values, unsigned mask,
                                                                     std::uint8_t* out) {
  const __m128i positions = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kMarkedPositions[mask].data()));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, positions));
  // The builtin, not std::popcount: only it becomes the instruction here.
  return out + __builtin_popcount(mask);
}

// The sums of ShuffledValues over two lanes at once; each lane's values
// are then appended eight line ends at a time.
__attribute__((target("avx2,popcnt"))) inline std::uint8_t* ShuffledValuesBy32(const std::uint8_t* base,
                                                                              std::uint64_t ends, std::uint8_t* out) {
  const __m256i zero_digit = _mm256_set1_epi8('0');
  const __m256i high_bit = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i tens = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTensInEachLane.data()));
  const __m256i hundreds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kHundredsInEachLane.data()));
  for (int half = 0; half < 2; ++half, ends >>= 32) {
    const std::uint8_t* at = base + 32 * half;
    const __m256i ones = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)), zero_digit);
    const __m256i ten_digits =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2)), zero_digit);
    const __m256i hundred_digits = _mm256_or_si256(
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 3)), zero_digit),
        _mm256_and_si256(ten_digits, high_bit));
    const __m256i values = _mm256_add_epi8(
        ones, _mm256_add_epi8(_mm256_shuffle_epi8(tens, ten_digits), _mm256_shuffle_epi8(hundreds, hundred_digits)));
    const __m128i low = _mm256_castsi256_si128(values);
    const __m128i high = _mm256_extracti128_si256(values, 1);
    out = AppendMarked(low, static_cast<unsigned>(ends & 0xFF), out);
    out = AppendMarked(_mm_srli_si128(low, 8), static_cast<unsigned>((ends >> 8) & 0xFF), out);
    out = AppendMarked(high, static_cast<unsigned>((ends >> 16) & 0xFF), out);
    out = AppendMarked(_mm_srli_si128(high, 8), static_cast<unsigned>((ends >> 24) & 0xFF), out);
  }
  return out;
}

#else

inline bool ProcessorShufflesValuesBy32() { return false; }

// Without AVX2 there is nothing wider than sixteen bytes.
inline std::uint8_t* ShuffledValuesBy32(const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out) {
  return ShuffledValues(base, ends, out);
}

#endif

}  // namespace quillet
