#include "conversion/page/shuffled_values.h"

#include "conversion/page/shuffled_values_by32.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_SHUFFLES_VALUES 1
#include <immintrin.h>
#endif

#include <array>
#include <cstddef>
#include <bit>

namespace quillet {

#if QUILLET_SHUFFLES_VALUES

bool ProcessorShufflesValues() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }

// Every byte position gets the value of a line ending there: the ones from
// the byte before, the tens from the byte before that and the hundreds
// from the one before that, each only while the bytes between are digits.
// A digit minus '0' is 0..9; a line end minus '0' has its high bit set,
// which makes the table shuffle give 0. Sums wrap, keeping the low 8 bits.
__attribute__((target("ssse3,popcnt"))) std::uint8_t* ShuffledValues(const std::uint8_t* base, std::uint64_t ends,
                                                                std::uint8_t* out) {
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i high_bit = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i tens = _mm_setr_epi8(0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 0, 0, 0);
  // 100 x digit, modulo 256.
  const __m128i hundreds = _mm_setr_epi8(0, 100, static_cast<char>(200), 44, static_cast<char>(144), static_cast<char>(244),
                                         88, static_cast<char>(188), 32, static_cast<char>(132), 0, 0, 0, 0, 0, 0);
  for (int lane = 0; lane < 4; ++lane, ends >>= 16) {
    const std::uint8_t* at = base + 16 * lane;
    const __m128i ones = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), zero_digit);
    const __m128i ten_digits = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 2)), zero_digit);
    const __m128i hundred_digits = _mm_or_si128(
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 3)), zero_digit),
        _mm_and_si128(ten_digits, high_bit));
    const __m128i values = _mm_add_epi8(
        ones, _mm_add_epi8(_mm_shuffle_epi8(tens, ten_digits), _mm_shuffle_epi8(hundreds, hundred_digits)));
    out = AppendMarked(values, static_cast<unsigned>(ends & 0xFFFF), out);
  }
  return out;
}

#else

bool ProcessorShufflesValues() { return false; }

// The same sums a byte position at a time, for other processors.
std::uint8_t* ShuffledValues(const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out) {
  const auto digit = [](std::uint8_t byte) { return static_cast<std::uint8_t>(byte - '0'); };
  for (; ends != 0; ends &= ends - 1) {
    const std::uint8_t* end = base + std::countr_zero(ends);
    unsigned value = digit(end[-1]);
    if (digit(end[-2]) <= 9) {
      value += 10u * digit(end[-2]);
      if (digit(end[-3]) <= 9) value += 100u * digit(end[-3]);
    }
    *out++ = static_cast<std::uint8_t>(value);
  }
  return out;
}

#endif

}  // namespace quillet
