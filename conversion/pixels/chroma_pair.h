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
  // The constants are multiples of 0.002, 0.004 or 0.000001 that are not
  // whole, or whole numbers; double precision errs by less than 1e-12 on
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

// What one chroma byte adds: its rounded product for the middle byte, and
// the offset of the outer byte it alone decides.
struct ChromaTerm {
  double product;
  std::int16_t offset;
  bool by_formula;
};
using ChromaTerms = std::array<ChromaTerm, 256>;
// U's terms (0.344136 and 1.772) and V's terms (0.714136 and 1.402).
const ChromaTerms& BlueChromaTerms();
const ChromaTerms& RedChromaTerms();

struct ChromaPair {
  std::uint8_t u = 0;
  std::uint8_t v = 0;
  // Only the formula gives the right bytes for this pair.
  bool by_formula = false;
  std::array<std::int16_t, 3> offsets{};

  // Inline, with the terms looked up: it runs for every pair of a page.
  static ChromaPair Of(std::uint8_t u, std::uint8_t v, const ChromaTerms& blue = BlueChromaTerms(),
                       const ChromaTerms& red = RedChromaTerms()) {
    ChromaPair pair;
    pair.u = u;
    pair.v = v;
    pair.offsets[0] = red[v].offset;
    pair.offsets[2] = blue[u].offset;
    // The formula's middle byte subtracts the two rounded products from
    // the luma; their sum, taken back, is the constant added.
    pair.by_formula = red[v].by_formula || blue[u].by_formula ||
                      !ChromaOffset(-blue[u].product - red[v].product, pair.offsets[1]);
    return pair;
  }
  bool operator==(const ChromaPair& other) const { return u == other.u && v == other.v; }
};

// A luma plus an offset, clamped to 0..255, at index luma + offset + 512:
// offsets lie within -227..225, so every sum has its entry.
inline constexpr std::array<std::uint8_t, 1024> kClampedLevels = [] {
  std::array<std::uint8_t, 1024> levels{};
  for (int index = 0; index < 1024; ++index) levels[index] = static_cast<std::uint8_t>(std::clamp(index - 512, 0, 255));
  return levels;
}();

// The bytes ChromaToPixel gives for (y, pair.u, pair.v). Inline: it runs
// for every pixel of a page.
inline std::array<std::uint8_t, 3> ChromaPixel(std::uint8_t y, const ChromaPair& pair) {
  if (pair.by_formula) [[unlikely]] {
    return ChromaToPixel(y, pair.u, pair.v);
  }
  const auto clamped = [y](int offset) { return kClampedLevels[static_cast<std::size_t>(y + offset + 512)]; };
  return {clamped(pair.offsets[0]), clamped(pair.offsets[1]), clamped(pair.offsets[2])};
}

}  // namespace quillet
