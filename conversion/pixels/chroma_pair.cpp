/*
 * Turns one luma and two chroma bytes into three pixel bytes in double precision, and tabulates
 * each chroma byte's share of them. The two tables are built on first use and then shared; entries
 * for which ChromaOffset fails are marked by_formula.
 */
#include "conversion/pixels/chroma_pair.h"

namespace quillet {

namespace {

std::uint8_t TruncateToByte(double value) {
  // Clamping comes first because casting an out-of-range double is undefined.
  if (value >= 256.0) return 255;
  if (value <= 0.0) return 0;
  return static_cast<std::uint8_t>(value);
}

ChromaTerms TermsOf(std::int32_t middle_millionths, double outer_factor, unsigned outer_byte) {
  ChromaTerms terms{};
  for (int value = 0; value < 256; ++value) {
    ChromaTerm& term = terms[value];
    // For U = 228 this is 344136 * 100 = 34413600, or 34.4136.
    term.millionths = middle_millionths * (value - 128);
    std::int16_t offset = 0;
    term.by_formula = !ChromaOffset(outer_factor * (value - 128.0), offset);
    SaturatingBytes(offset, outer_byte, term.raise, term.lower);
  }
  return terms;
}

}  // namespace

std::array<std::uint8_t, 3> ChromaToPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const double luma = y;
  const double blue_difference = u - 128.0;
  const double red_difference = v - 128.0;
  const double first = luma + 1.402 * red_difference;
  // Regrouping these terms could change the rounding, and with it the byte.
  const double second = (luma - 0.344136 * blue_difference) - 0.714136 * red_difference;
  const double third = luma + 1.772 * blue_difference;
  return {TruncateToByte(first), TruncateToByte(second), TruncateToByte(third)};
}

const ChromaTerms& BlueChromaTerms() {
  static const ChromaTerms terms = TermsOf(344'136, 1.772, 2);
  return terms;
}

const ChromaTerms& RedChromaTerms() {
  static const ChromaTerms terms = TermsOf(714'136, 1.402, 0);
  return terms;
}

}  // namespace quillet
