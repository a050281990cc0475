#include "conversion/png/crc32.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLET_CRC_VECTORS 1
#endif

namespace quillet {

namespace {

std::uint32_t ZlibCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  // zlib counts in uInt: longer input goes in pieces.
  while (!bytes.empty()) {
    const std::size_t now = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(now)));
    bytes = bytes.subspan(now);
  }
  return crc;
}

#ifdef QUILLET_CRC_VECTORS

// 16 bytes moved on past the next 16, which they then take in: the low and
// the high eight bytes each multiplied, carry-less, by the remainder that
// moves them that far, in the order of bits read lowest first; other
// `remainders` move them further. What that leaves has the same CRC as
// the bytes it stands for.
[[gnu::target("pclmul,sse4.1")]] __m128i Fold(__m128i bits, __m128i next,
                                                __m128i remainders = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0)) {
  const __m128i low = _mm_clmulepi64_si128(bits, remainders, 0x00);
  const __m128i high = _mm_clmulepi64_si128(bits, remainders, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The bytes folded 16 or 64 at a time into 16 bytes that leave the same CRC;
// zlib's own takes those and the last few. zlib's CRC starts from its
// complement, which goes into the first four bytes.
[[gnu::target("pclmul,sse4.1")]] std::uint32_t FoldedCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 32) return ZlibCrc32(crc, bytes);
  const std::uint8_t* at = bytes.data();
  __m128i folded = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                 _mm_cvtsi32_si128(static_cast<int>(~crc)));
  std::size_t left = bytes.size() - 16;
  at += 16;
  if (left >= 64) {
    // Four lanes 64 bytes apart, each moved on past the next 64: a multiply
    // waits on the one before in its lane only, not on all before it.
    const __m128i past_64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const auto load = [](const std::uint8_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    __m128i lanes[4] = {folded, load(at), load(at + 16), load(at + 32)};
    at += 48;
    left -= 48;
    for (; left >= 64; at += 64, left -= 64) {
      for (int lane = 0; lane < 4; ++lane) lanes[lane] = Fold(lanes[lane], load(at + 16 * lane), past_64);
    }
    folded = Fold(Fold(Fold(lanes[0], lanes[1]), lanes[2]), lanes[3]);
  }
  for (; left >= 16; at += 16, left -= 16) {
    folded = Fold(folded, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  }
  std::uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), folded);
  // From the complement of 0: zlib's start with nothing in its register.
  const std::uint32_t crc_of_folded = ZlibCrc32(0xFFFFFFFFu, last);
  return ZlibCrc32(crc_of_folded, std::span(at, left));
}

bool ProcessorHasCarrylessMultiply() {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
#ifdef QUILLET_CRC_VECTORS
  static const bool vectors = ProcessorHasCarrylessMultiply();
  if (vectors) return FoldedCrc32(crc, bytes);
#endif
  return ZlibCrc32(crc, bytes);
}

}  // namespace quillet
