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

// The same 32 levels at a time where the processor has AVX2: the 96 bytes
// of their pixels in three stores of 32, half as many as sixteen at a time
// take, for pages whose pixels are mostly the bitmap's bytes being stored.
#define QUILLET_AVX2 __attribute__((target("avx2")))

QUILLET_AVX2 inline __m256i BothHalves(__m128i half) { return _mm256_broadcastsi128_si256(half); }

// Levels 0 to 15 in the low half of `levels`, 16 to 31 in the high half.
QUILLET_AVX2 inline void StoreTripled(__m256i levels, std::uint8_t* to) {
  const __m256i first =
      _mm256_shuffle_epi8(levels, BothHalves(_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)));
  const __m256i second =
      _mm256_shuffle_epi8(levels, BothHalves(_mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10)));
  const __m256i third = _mm256_shuffle_epi8(
      levels, BothHalves(_mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)));
  // The three parts of levels 0 to 15, then those of 16 to 31.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(first, second, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_permute2x128_si256(third, first, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 64), _mm256_permute2x128_si256(second, third, 0x31));
}

// Sixteen bytes of the sequence in each half.
QUILLET_AVX2 inline __m256i LoadHalves(const std::uint8_t* bytes) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)), 1);
}

QUILLET_AVX2 void Grey8Blocks32(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  for (std::size_t at = 0; at < count; at += 32, to += 96) StoreTripled(LoadHalves(bytes + at), to);
}

QUILLET_AVX2 void Grey4Blocks32(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0xF0));
  for (std::size_t at = 0; at < count; at += 32, to += 192) {
    // Bytes 0 to 7 and 16 to 23 in the low half, 8 to 15 and 24 to 31 in
    // the high: unpacking then gives each half levels in order.
    const __m256i block = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at)), 0b11'01'10'00);
    const __m256i high = _mm256_and_si256(block, top);
    const __m256i low = _mm256_and_si256(_mm256_slli_epi16(block, 4), top);
    StoreTripled(_mm256_unpacklo_epi8(high, low), to);
    StoreTripled(_mm256_unpackhi_epi8(high, low), to + 96);
  }
}

// As Grey2Blocks, each half one of two sets of sixteen bytes: bytes 0 to
// 15 go into the low halves of the four registers of levels, 16 to 31
// into the high ones.
QUILLET_AVX2 void Grey2Blocks32(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0xC0));
  for (std::size_t at = 0; at < count; at += 32, to += 384) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i by2 = _mm256_slli_epi16(block, 2);
    const __m256i by4 = _mm256_slli_epi16(block, 4);
    const __m256i by6 = _mm256_slli_epi16(block, 6);
    const __m256i first_low = _mm256_unpacklo_epi8(block, by2);
    const __m256i first_high = _mm256_unpackhi_epi8(block, by2);
    const __m256i second_low = _mm256_unpacklo_epi8(by4, by6);
    const __m256i second_high = _mm256_unpackhi_epi8(by4, by6);
    // Each register holds sixteen levels of bytes 0 to 15 in its low half
    // and of bytes 16 to 31 in its high half, the levels of parts 0 to 3.
    const __m256i parts[4] = {_mm256_and_si256(_mm256_unpacklo_epi16(first_low, second_low), top),
                              _mm256_and_si256(_mm256_unpackhi_epi16(first_low, second_low), top),
                              _mm256_and_si256(_mm256_unpacklo_epi16(first_high, second_high), top),
                              _mm256_and_si256(_mm256_unpackhi_epi16(first_high, second_high), top)};
    // Levels of bytes 0 to 15 come first: parts 0 and 1, then 2 and 3, of
    // the low halves, then the same of the high halves.
    StoreTripled(_mm256_permute2x128_si256(parts[0], parts[1], 0x20), to);
    StoreTripled(_mm256_permute2x128_si256(parts[2], parts[3], 0x20), to + 96);
    StoreTripled(_mm256_permute2x128_si256(parts[0], parts[1], 0x31), to + 192);
    StoreTripled(_mm256_permute2x128_si256(parts[2], parts[3], 0x31), to + 288);
  }
}

#undef QUILLET_AVX2

}  // namespace

bool ProcessorShufflesGreyPixels() { return __builtin_cpu_supports("ssse3"); }

template <unsigned kFieldBits>
void ShuffledGreyPixels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
  constexpr std::size_t kPixelBytes = 3 * 8 / kFieldBits;
  if (__builtin_cpu_supports("avx2")) {
    const std::size_t wide = count / 32 * 32;
    if constexpr (kFieldBits == 8) Grey8Blocks32(bytes, wide, to);
    if constexpr (kFieldBits == 4) Grey4Blocks32(bytes, wide, to);
    if constexpr (kFieldBits == 2) Grey2Blocks32(bytes, wide, to);
    bytes += wide;
    count -= wide;
    to += wide * kPixelBytes;
  }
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
