#include "conversion/pixels/chroma_pair.h"

namespace quillet {

namespace {

ChromaTerms TermsOf(double middle_factor, double outer_factor) {
  ChromaTerms terms{};
  for (int value = 0; value < 256; ++value) {
    const double difference = value - 128.0;
    terms[value].product = middle_factor * difference;
    terms[value].by_formula = !ChromaOffset(outer_factor * difference, terms[value].offset);
  }
  return terms;
}

}  // namespace

const ChromaTerms& BlueChromaTerms() {
  static const ChromaTerms terms = TermsOf(0.344136, 1.772);
  return terms;
}

const ChromaTerms& RedChromaTerms() {
  static const ChromaTerms terms = TermsOf(0.714136, 1.402);
  return terms;
}

}  // namespace quillet
