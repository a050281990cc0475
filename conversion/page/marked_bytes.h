// Gathers the bytes a mask marks, sixteen at a time: of a block of plain
// lines, its values; of a packed data section, all but its counts of zero.
#pragma once

#include <array>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_GATHERS_MARKED_BYTES 1
#include <immintrin.h>
#endif

namespace quillet {

#if QUILLET_GATHERS_MARKED_BYTES

// For each 8-bit mask, the positions of its set bits, lowest first, in
// the lower half of sixteen bytes (`lower` 0) or the upper (8); a byte with
// its high bit set makes a shuffle give 0. Two tables of eight bytes, not
// one of sixteen, so that a mask indexes either without a shift.
constexpr std::array<std::array<std::uint8_t, 8>, 256> MarkedPositionsFrom(std::uint8_t lower) {
  std::array<std::array<std::uint8_t, 8>, 256> positions{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    positions[mask].fill(0x80);
    unsigned taken = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (mask & (1u << bit)) positions[mask][taken++] = static_cast<std::uint8_t>(lower + bit);
    }
  }
  return positions;
}
inline constexpr auto kMarkedPositions = MarkedPositionsFrom(0);
inline constexpr auto kMarkedPositionsAbove8 = MarkedPositionsFrom(8);

// The shuffle that gathers the bytes `mask` marks in each half of sixteen
// bytes to the start of that half.
__attribute__((target("sse2"))) inline __m128i MarkedInHalves(unsigned mask) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kMarkedPositions[mask & 0xFF].data()));
  return _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(kMarkedPositionsAbove8[mask >> 8].data())));
}

// Appends the two halves of `gathered`, of `mask`'s low and high eight bits.
__attribute__((target("sse2,popcnt"))) inline std::uint8_t* AppendHalves(__m128i gathered, unsigned mask,
                                                                    std::uint8_t* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), gathered);
  // The builtin, not std::popcount: only it becomes the instruction here.
  out += __builtin_popcount(mask & 0xFF);
  // As two floats: the store of a double would ask for an aligned address.
  _mm_storeh_pi(reinterpret_cast<__m64*>(out), _mm_castsi128_ps(gathered));
  return out + __builtin_popcount(mask >> 8);
}

// Appends the bytes of `values` that the sixteen bits of `mask` mark.
__attribute__((target("ssse3,popcnt"))) inline std::uint8_t* AppendMarked(__m128i values, unsigned mask,
                                                                     std::uint8_t* out) {
  return AppendHalves(_mm_shuffle_epi8(values, MarkedInHalves(mask)), mask, out);
}

#endif

}  // namespace quillet
