// Finds line feeds, carriage returns and digits 64 bytes at a time, so
// that the page reader handles whole blocks of lines with bit operations
// instead of looking at every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace quillet {

inline constexpr std::size_t kBlockBytes = 64;
// A byte that ends a page's text wherever it stands, whatever follows it.
inline constexpr char kPageEndMark = 0x1A;

// Bit i stands for byte i of the block.
struct BlockMarks {
  std::uint64_t line_feeds;
  std::uint64_t carriage_returns;
  std::uint64_t digits;  // '0' to '9'
};

#if defined(__SSE2__) || defined(_M_X64)

inline std::uint64_t MatchMask(const std::uint8_t* block, char wanted) {
  const __m128i pattern = _mm_set1_epi8(wanted);
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
}

// Bytes '0' to '9'.
inline std::uint64_t DigitMask(const std::uint8_t* block) {
  const __m128i zero_digit = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    __m128i offset = _mm_sub_epi8(bytes, zero_digit);
    // Unsigned offset <= 9: taking the maximum with 9 leaves 9.
    __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(offset, nine), nine);
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(digit))) << (16 * part);
  }
  return mask;
}

#else

inline std::uint64_t DigitMask(const std::uint8_t* block) {
  std::uint64_t mask = 0;
  for (unsigned byte = 0; byte < 64; ++byte) {
    mask |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(block[byte] - '0') <= 9) << byte;
  }
  return mask;
}

// Eight bytes at a time: a zero byte of word ^ pattern is a match.
inline std::uint64_t MatchMask(const std::uint8_t* block, char wanted) {
  const std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t pattern = ones * static_cast<std::uint8_t>(wanted);
  std::uint64_t mask = 0;
  for (int part = 0; part < 8; ++part) {
    std::uint64_t word;
    std::memcpy(&word, block + 8 * part, 8);
    std::uint64_t bytes = word ^ pattern;
    // High bit of each byte set exactly where the byte is zero.
    std::uint64_t zero = ~(((bytes & ~(ones << 7)) + ~(ones << 7)) | bytes) & (ones << 7);
    for (int byte = 0; byte < 8; ++byte) {
      mask |= ((zero >> (8 * byte + 7)) & 1u) << (8 * part + byte);
    }
  }
  return mask;
}

#endif

inline BlockMarks ScanBlock(const std::uint8_t* block) {
  return {MatchMask(block, '\n'), MatchMask(block, '\r'), DigitMask(block)};
}

// Bits for the bytes of a block that belong to the page when only
// `remaining` bytes of it are left.
inline std::uint64_t BlockValidBits(std::size_t remaining) {
  return remaining >= kBlockBytes ? ~0ull : (1ull << remaining) - 1;
}

}  // namespace quillet
