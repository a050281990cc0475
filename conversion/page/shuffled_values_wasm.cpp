// shuffled_values.h for WebAssembly, which the browser's build compiles in
// place of shuffled_values.cpp: the same sums as the x86 byte shuffles,
// with WebAssembly's byte swizzle. A swizzle gives 0 for any index from 16
// on, as the x86 shuffle does for an index with its high bit set: a line
// end minus '0' is such an index either way, and the tables hold 0 beyond
// the digits, so both give the same values.
#include "conversion/page/shuffled_values.h"

#include <array>

#if !defined(__wasm_simd128__)
#error "shuffled_values_wasm.cpp needs WebAssembly SIMD (-msimd128)"
#endif
#include <wasm_simd128.h>

namespace quillet {

namespace {

// For each 8-bit mask, the positions of its set bits, lowest first, plus
// `offset`; the rest 0xFF, for which the swizzle gives 0.
constexpr std::array<std::array<std::uint8_t, 8>, 256> PositionsOfBits(unsigned offset) {
  std::array<std::array<std::uint8_t, 8>, 256> positions{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    positions[mask].fill(0xFF);
    unsigned taken = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (mask & (1u << bit)) positions[mask][taken++] = static_cast<std::uint8_t>(bit + offset);
    }
  }
  return positions;
}
constexpr auto kLowPositions = PositionsOfBits(0);
constexpr auto kHighPositions = PositionsOfBits(8);

// Appends the bytes of `values` that the 16 bits of `mask` mark, the low
// eight bytes' first.
inline std::uint8_t* AppendMarked(v128_t values, unsigned mask, std::uint8_t* out) {
  const unsigned low = mask & 0xFF;
  const unsigned high = mask >> 8;
  wasm_v128_store64_lane(out, wasm_i8x16_swizzle(values, wasm_v128_load64_zero(kLowPositions[low].data())), 0);
  out += __builtin_popcount(low);
  wasm_v128_store64_lane(out, wasm_i8x16_swizzle(values, wasm_v128_load64_zero(kHighPositions[high].data())), 0);
  return out + __builtin_popcount(high);
}

}  // namespace

bool ProcessorShufflesValues() { return true; }

// Every byte position gets the value of a line ending there: the ones from
// the byte before, the tens from the byte before that and the hundreds
// from the one before that, each only while the bytes between are digits.
// Sums wrap, keeping the low 8 bits.
std::uint8_t* ShuffledValues(const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out) {
  const v128_t zero_digit = wasm_i8x16_splat('0');
  const v128_t high_bit = wasm_i8x16_splat(static_cast<std::int8_t>(0x80));
  const v128_t tens = wasm_u8x16_make(0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 0, 0, 0);
  // 100 x digit, modulo 256.
  const v128_t hundreds = wasm_u8x16_make(0, 100, 200, 44, 144, 244, 88, 188, 32, 132, 0, 0, 0, 0, 0, 0);
  for (int lane = 0; lane < 4; ++lane, ends >>= 16) {
    const std::uint8_t* at = base + 16 * lane;
    const v128_t ones = wasm_i8x16_sub(wasm_v128_load(at - 1), zero_digit);
    const v128_t ten_digits = wasm_i8x16_sub(wasm_v128_load(at - 2), zero_digit);
    const v128_t hundred_digits =
        wasm_v128_or(wasm_i8x16_sub(wasm_v128_load(at - 3), zero_digit), wasm_v128_and(ten_digits, high_bit));
    const v128_t values = wasm_i8x16_add(
        ones, wasm_i8x16_add(wasm_i8x16_swizzle(tens, ten_digits), wasm_i8x16_swizzle(hundreds, hundred_digits)));
    out = AppendMarked(values, static_cast<unsigned>(ends & 0xFFFF), out);
  }
  return out;
}

}  // namespace quillet
