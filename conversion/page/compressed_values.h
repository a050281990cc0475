// The values of a block of plain lines (shuffled_values.h) at once, where
// the processor can compress the bytes of a register (AVX-512 VBMI2).
// Inline, so that the reader's loop built for these instructions takes
// each block without a call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/page/shuffled_values.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_COMPRESSES_VALUES 1
#include <immintrin.h>
#endif

namespace quillet {

#if QUILLET_COMPRESSES_VALUES

// Whether this processor can use CompressedValues.
inline bool ProcessorCompressesValues() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}

// A digit's tens and hundreds (modulo 256) by the digit, as the tables of
// ShuffledValues, once in each 16-byte lane of a 64-byte register.
constexpr std::array<std::uint8_t, 64> InEachLane(std::array<std::uint8_t, 10> by_digit) {
  std::array<std::uint8_t, 64> lanes{};
  for (std::size_t at = 0; at < 64; ++at) lanes[at] = at % 16 < 10 ? by_digit[at % 16] : 0;
  return lanes;
}
inline constexpr std::array<std::uint8_t, 64> kTensInEachLane = InEachLane({0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
inline constexpr std::array<std::uint8_t, 64> kHundredsInEachLane =
    InEachLane({0, 100, 200, 44, 144, 244, 88, 188, 32, 132});

// The same as ShuffledValues, but it needs 64 bytes of room from `out` on.
// The sums of ShuffledValues over the whole block in one register; the
// values of the line ends are then compressed to its low bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) inline std::uint8_t* CompressedValues(
    const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out) {
  const __m512i zero_digit = _mm512_set1_epi8('0');
  const __m512i high_bit = _mm512_set1_epi8(static_cast<char>(0x80));
  const __m512i tens = _mm512_loadu_si512(kTensInEachLane.data());
  const __m512i hundreds = _mm512_loadu_si512(kHundredsInEachLane.data());
  const __m512i ones = _mm512_sub_epi8(_mm512_loadu_si512(base - 1), zero_digit);
  const __m512i ten_digits = _mm512_sub_epi8(_mm512_loadu_si512(base - 2), zero_digit);
  const __m512i hundred_digits = _mm512_or_si512(_mm512_sub_epi8(_mm512_loadu_si512(base - 3), zero_digit),
                                                 _mm512_and_si512(ten_digits, high_bit));
  const __m512i values = _mm512_add_epi8(
      ones, _mm512_add_epi8(_mm512_shuffle_epi8(tens, ten_digits), _mm512_shuffle_epi8(hundreds, hundred_digits)));
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(ends, values));
  return out + __builtin_popcountll(ends);
}

#else

inline bool ProcessorCompressesValues() { return false; }

inline std::uint8_t* CompressedValues(const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out) {
  return ShuffledValues(base, ends, out);
}

#endif

}  // namespace quillet
