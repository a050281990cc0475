#include "conversion/png/adler32.h"

#include <algorithm>
#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_ADLER_VECTORS 1
#endif

namespace quillet {

namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes after which the second sum still fits in 32 bits, from
// sums below the modulus and every byte 255.
constexpr std::size_t kMostBytesBeforeModulus = 5552;

std::uint32_t ZlibAdler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  // zlib counts in uInt: longer input goes in pieces.
  while (!bytes.empty()) {
    const std::size_t now = std::min<std::size_t>(bytes.size(), 1u << 30);
    adler = static_cast<std::uint32_t>(adler32(adler, bytes.data(), static_cast<uInt>(now)));
    bytes = bytes.subspan(now);
  }
  return adler;
}

#ifdef QUILLET_ADLER_VECTORS

[[gnu::target("avx2")]] std::uint32_t LaneSum(__m256i lanes) {
  const __m128i halves = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  const __m128i pairs = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0x4E));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xB1))));
}

// 32 bytes at a time: the first sum gains the bytes, the second gains 32
// times the first sum before them plus each byte weighted by how many of
// the 32 positions it is from the end (32 for the first, 1 for the last).
[[gnu::target("avx2")]] std::uint32_t VectorAdler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
  std::uint32_t first = adler & 0xFFFF;
  std::uint32_t second = adler >> 16;
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  while (left >= 32) {
    const std::size_t now = std::min(left, kMostBytesBeforeModulus) & ~std::size_t{31};
    __m256i byte_sums = _mm256_setzero_si256();      // four 64-bit lanes
    __m256i earlier_sums = _mm256_setzero_si256();   // byte_sums before each block, added up
    __m256i weighted_sums = _mm256_setzero_si256();  // eight 32-bit lanes
    for (std::size_t done = 0; done < now; done += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + done));
      earlier_sums = _mm256_add_epi32(earlier_sums, byte_sums);
      byte_sums = _mm256_add_epi64(byte_sums, _mm256_sad_epu8(block, _mm256_setzero_si256()));
      weighted_sums = _mm256_add_epi32(weighted_sums, _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), ones));
    }
    // The 64-bit lanes of byte_sums stay below 2^32, so their low halves,
    // summed as 32-bit lanes with zero high halves, are exact.
    second += first * static_cast<std::uint32_t>(now) + 32 * LaneSum(earlier_sums) + LaneSum(weighted_sums);
    first += LaneSum(byte_sums);
    first %= kModulus;
    second %= kModulus;
    at += now;
    left -= now;
  }
  return ZlibAdler32((second << 16) | first, std::span(at, left));
}

bool ProcessorHasAvx2() { return __builtin_cpu_supports("avx2"); }

#endif

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes) {
#ifdef QUILLET_ADLER_VECTORS
  static const bool vectors = ProcessorHasAvx2();
  if (vectors) return VectorAdler32(adler, bytes);
#endif
  return ZlibAdler32(adler, bytes);
}

}  // namespace quillet
