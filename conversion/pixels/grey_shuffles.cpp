#include "conversion/pixels/grey_shuffles.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_SHUFFLES_GREY 1
#include <immintrin.h>
#endif

#include "conversion/pixels/grey_pixels.h"

namespace quillet {

#if QUILLET_SHUFFLES_GREY

namespace {

#define QUILLET_SSSE3 __attribute__((target("ssse3")))

// Sixteen levels, one a pixel, become the 48 bytes of their pixels: each
// level three times, by three shuffles.
QUILLET_SSSE3 inline void StoreTripled(__m128i levels, std::uint8_t* to) {
  const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(levels, first));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_shuffle_epi8(levels, second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), _mm_shuffle_epi8(levels, third));
}

// A field's level is the field moved to the top of the byte with the bits
// below it cleared. A 16-bit shift moves each byte's bits up as an 8-bit
// one would, plus bits of its neighbour below that the mask then clears.
template <int kBits>
QUILLET_SSSE3 inline __m128i FieldsMovedUp(__m128i bytes) {
  return _mm_slli_epi16(bytes, kBits);
}

QUILLET_SSSE3 void Grey8Blocks(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  for (std::size_t at = 0; at < count; at += kShuffledGreyBytes, to += 48) {
    StoreTripled(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), to);
  }
}

// Each byte's high field, then its low one, side by side.
QUILLET_SSSE3 void Grey4Blocks(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xF0));
  for (std::size_t at = 0; at < count; at += kShuffledGreyBytes, to += 96) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i high = _mm_and_si128(block, top);
    const __m128i low = _mm_and_si128(FieldsMovedUp<4>(block), top);
    StoreTripled(_mm_unpacklo_epi8(high, low), to);
    StoreTripled(_mm_unpackhi_epi8(high, low), to + 48);
  }
}

// The four fields of each byte, from the top, come from the byte moved up
// by 0, 2, 4 and 6 bits: interleaved by bytes, then by pairs of bytes.
QUILLET_SSSE3 void Grey2Blocks(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
  for (std::size_t at = 0; at < count; at += kShuffledGreyBytes, to += 192) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i by2 = FieldsMovedUp<2>(block);
    const __m128i by4 = FieldsMovedUp<4>(block);
    const __m128i by6 = FieldsMovedUp<6>(block);
    const __m128i first_low = _mm_unpacklo_epi8(block, by2);
    const __m128i first_high = _mm_unpackhi_epi8(block, by2);
    const __m128i second_low = _mm_unpacklo_epi8(by4, by6);
    const __m128i second_high = _mm_unpackhi_epi8(by4, by6);
    StoreTripled(_mm_and_si128(_mm_unpacklo_epi16(first_low, second_low), top), to);
    StoreTripled(_mm_and_si128(_mm_unpackhi_epi16(first_low, second_low), top), to + 48);
    StoreTripled(_mm_and_si128(_mm_unpacklo_epi16(first_high, second_high), top), to + 96);
    StoreTripled(_mm_and_si128(_mm_unpackhi_epi16(first_high, second_high), top), to + 144);
  }
}

#undef QUILLET_SSSE3

}  // namespace

bool ProcessorShufflesGreyPixels() { return __builtin_cpu_supports("ssse3"); }

template <unsigned kFieldBits>
void ShuffledGreyPixels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  if constexpr (kFieldBits == 8) Grey8Blocks(bytes, count, to);
  if constexpr (kFieldBits == 4) Grey4Blocks(bytes, count, to);
  if constexpr (kFieldBits == 2) Grey2Blocks(bytes, count, to);
}

#else

bool ProcessorShufflesGreyPixels() { return false; }

namespace {

// The same pixels from the table, for other processors: the table's
// padding would run past the last pixel, so just the pixels are copied.
template <typename Pixels>
void TablePixels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  for (std::size_t i = 0; i < count; ++i, to += Pixels::kBytes) {
    std::memcpy(to, Pixels::kTable[bytes[i]].data(), Pixels::kBytes);
  }
}

}  // namespace

template <unsigned kFieldBits>
void ShuffledGreyPixels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  if constexpr (kFieldBits == 8) TablePixels<Grey8Pixels>(bytes, count, to);
  if constexpr (kFieldBits == 4) TablePixels<Grey4Pixels>(bytes, count, to);
  if constexpr (kFieldBits == 2) TablePixels<Grey2Pixels>(bytes, count, to);
}

#endif

template void ShuffledGreyPixels<8>(const std::uint8_t*, std::size_t, std::uint8_t*);
template void ShuffledGreyPixels<4>(const std::uint8_t*, std::size_t, std::uint8_t*);
template void ShuffledGreyPixels<2>(const std::uint8_t*, std::size_t, std::uint8_t*);

}  // namespace quillet
