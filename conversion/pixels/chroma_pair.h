// The chroma of one column pair, made ready for the up to four pixels that
// share it.
//
// Each of a pixel's three bytes is the luma plus a constant of the pair,
// truncated and clamped. For a constant whose fraction lies clear of 0 and
// 1 (by far more than double precision can err for lumas up to 255) the
// result is the luma plus the constant's floor, clamped: an integer
// addition. A constant that is a whole number, or as close to one as
// rounding could cross, is left to the double-precision formula itself.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLET_SATURATES_BYTES 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quillet {

// The three bytes of one pixel from luma and chroma (full-range BT.601),
// in double precision, each operation rounded on its own and in the order
// written, each result truncated toward zero and clamped to 0..255. The
// first byte is the one computed with 1.402, the blue of a bitmap pixel.
// This is the definition of the pixel; everything below only gives the
// same bytes faster.
std::array<std::uint8_t, 3> ChromaToPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v);

// The floor of a pair's constant, or false when the constant is a whole
// number that only the formula's own rounding can place. Zero is exact:
// adding it rounds nothing.
inline bool ChromaOffset(double constant, std::int16_t& offset) {
  // The constants are multiples of 0.002 or 0.004 that are not whole, or
  // whole numbers; double precision errs by less than 1e-12 on
  // them and on a luma added to them. So anything closer than this to a
  // whole number is one.
  constexpr double kWhole = 1e-9;
  offset = 0;
  if (constant == 0.0) return true;
  // The constants lie within +-300: an int holds their floor, and the
  // conversion needs no library call.
  int floor = static_cast<int>(constant);
  if (floor > constant) --floor;
  const double fraction = constant - floor;
  if (fraction < kWhole || fraction > 1 - kWhole) return false;
  offset = static_cast<std::int16_t>(floor);
  return true;
}

// What one chroma byte adds: its product for the middle byte, in
// millionths (its factor has six decimals, so that is a whole number), and
// the offset of the outer byte it alone decides, as saturating byte
// additions (see ChromaPair::raise).
struct ChromaTerm {
  std::int32_t millionths;
  bool by_formula;
  std::uint32_t raise;
  std::uint32_t lower;
};
using ChromaTerms = std::array<ChromaTerm, 256>;
// U's terms (0.344136 and 1.772) and V's terms (0.714136 and 1.402).
const ChromaTerms& BlueChromaTerms();
const ChromaTerms& RedChromaTerms();

// An offset of pixel byte `byte` as an amount to add and one to take away.
inline void SaturatingBytes(int offset, unsigned byte, std::uint32_t& raise, std::uint32_t& lower) {
  raise |= static_cast<std::uint32_t>(offset > 0 ? offset : 0) << (8 * byte);
  lower |= static_cast<std::uint32_t>(offset < 0 ? -offset : 0) << (8 * byte);
}

struct ChromaPair {
  std::uint8_t u = 0;
  std::uint8_t v = 0;
  // Only the formula gives the right bytes for this pair.
  bool by_formula = false;
  // The offsets of a pixel's three bytes, bytes 0-2: a luma plus an offset
  // clamped to 0..255 is the luma plus its byte of `raise`, then minus its
  // byte of `lower`, each step saturating; one of the two is 0.
  std::uint32_t raise = 0;
  std::uint32_t lower = 0;

  // Inline, with the terms looked up: it runs for every pair of a page.
  static ChromaPair Of(std::uint8_t u, std::uint8_t v, const ChromaTerms& blue = BlueChromaTerms(),
                       const ChromaTerms& red = RedChromaTerms()) {
    ChromaPair pair;
    pair.u = u;
    pair.v = v;
    // The formula's middle byte subtracts the two products from the luma:
    // the constant added is minus their sum, a whole number of millionths.
    // Raised by 200 it is positive for every pair, so its floor is a
    // division, and it is whole where the division leaves nothing.
    const std::int32_t sum = blue[u].millionths + red[v].millionths;
    const auto raised = static_cast<std::uint32_t>(kMiddleRaise - sum);
    // Zero is exact: adding it rounds nothing.
    pair.by_formula = red[v].by_formula || blue[u].by_formula || (raised % 1'000'000 == 0 && sum != 0);
    pair.raise = red[v].raise | blue[u].raise;
    pair.lower = red[v].lower | blue[u].lower;
    SaturatingBytes(static_cast<int>(raised / 1'000'000) - 200, 1, pair.raise, pair.lower);
    return pair;
  }
  bool operator==(const ChromaPair& other) const { return u == other.u && v == other.v; }

 private:
  static constexpr std::int32_t kMiddleRaise = 200'000'000;
};

// The bytes ChromaToPixel gives for (y, pair.u, pair.v). Inline: it runs
// for every pixel of a page.
inline std::array<std::uint8_t, 3> ChromaPixel(std::uint8_t y, const ChromaPair& pair) {
  if (pair.by_formula) [[unlikely]] {
    return ChromaToPixel(y, pair.u, pair.v);
  }
  const auto level = [&pair, y](unsigned byte) {
    const int raised = std::min(y + static_cast<int>((pair.raise >> (8 * byte)) & 0xFF), 255);
    return static_cast<std::uint8_t>(std::max(raised - static_cast<int>((pair.lower >> (8 * byte)) & 0xFF), 0));
  };
  return {level(0), level(1), level(2)};
}

// The bytes of two pixels of one pair, (first_y, pair) in the low three
// bytes of the word and (second_y, pair) in the next three, as ChromaPixel
// gives them. Inline: it runs for every two pixels of a page.
inline std::uint64_t ChromaPixelPair(std::uint8_t first_y, std::uint8_t second_y, const ChromaPair& pair) {
#if QUILLET_SATURATES_BYTES
  if (!pair.by_formula) [[likely]] {
    // Each luma three times, the pair's offsets added and taken away with
    // saturation, all six bytes in one register.
    const std::uint64_t lumas = first_y * 0x010101ull | second_y * 0x010101000000ull;
    constexpr std::uint64_t kTwice = 0x1000001;
    const __m128i raised = _mm_adds_epu8(_mm_cvtsi64_si128(static_cast<long long>(lumas)),
                                         _mm_cvtsi64_si128(static_cast<long long>(pair.raise * kTwice)));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_subs_epu8(raised, _mm_cvtsi64_si128(static_cast<long long>(pair.lower * kTwice)))));
  }
#endif
  const auto word = [&pair](std::uint8_t y) {
    const std::array<std::uint8_t, 3> pixel = ChromaPixel(y, pair);
    return pixel[0] | (std::uint64_t{pixel[1]} << 8) | (std::uint64_t{pixel[2]} << 16);
  };
  return word(first_y) | (word(second_y) << 24);
}

}  // namespace quillet
