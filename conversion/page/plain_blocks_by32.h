// Runs of whole blocks of plain lines, thirty-two bytes at a time (AVX2):
// the page reader's commonest blocks, told plain and their values taken in
// one pass over their bytes. Inline, so that the reader's loop built for
// these instructions keeps the constants in registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/page/line_blocks.h"
#include "conversion/page/shuffled_values_by32.h"

namespace quillet {

#if QUILLET_SHUFFLES_VALUES_BY32

// Each block of a run comes right after a block of plain lines with the
// same line ends, so that the three bytes before it are digits and line
// ends too. In such bytes bit 4 (0x10) is set in the digits alone: a line
// too long, or an empty one, shows in that bit of the bytes as they stand
// and of the three before each, with no mask of the block's line ends.
struct PlainBlockConstants {
  __m256i carriage_return;
  __m256i digit_shift;  // moves '0' to '9' to the ten lowest signed bytes
  __m256i digit_limit;
  __m256i digit_bit;
  PairValueTables tables;
};

__attribute__((target("avx2"))) inline PlainBlockConstants PlainBlockConstantsBy32() {
  PlainBlockConstants constants = {_mm256_set1_epi8('\r'), _mm256_set1_epi8(static_cast<char>(128 - '0')),
                                   _mm256_set1_epi8(-118), _mm256_set1_epi8(0x10), PairValueTablesBy32()};
  return constants;
}

__attribute__((target("avx2"))) inline __m256i BytesAt(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Bit 4 of each of the 32 bytes at `at`: set where the byte is a digit,
// or a line end right after a line's digits, and not the fourth digit in a
// row. `feeds` are its line feeds. For CR LF lines (kEndLength 2) it is
// clear too where a CR is not right before a LF, or a LF but the block's
// first not right after a CR; then the byte before a CR is its line's last
// digit, and the one before a LF its CR. That the first LF of a run's first
// block has its CR, the reader sees to before the run; of each block after,
// the block before has seen to it.
template <std::ptrdiff_t kEndLength>
__attribute__((target("avx2"))) inline __m256i ShortLinesBits(const std::uint8_t* at, __m256i feeds,
                                                               const PlainBlockConstants& constants) {
  const __m256i bytes = BytesAt(at);
  const __m256i digits = _mm256_cmpgt_epi8(constants.digit_limit, _mm256_add_epi8(bytes, constants.digit_shift));
  const __m256i before1 = BytesAt(at - 1), before2 = BytesAt(at - 2);
  const __m256i fourth_digit = _mm256_and_si256(_mm256_and_si256(digits, before1),
                                                _mm256_and_si256(before2, BytesAt(at - 3)));
  if constexpr (kEndLength == 1) {
    return _mm256_andnot_si256(fourth_digit, _mm256_or_si256(digits, _mm256_and_si256(feeds, before1)));
  } else {
    const __m256i returns = _mm256_cmpeq_epi8(bytes, constants.carriage_return);
    const __m256i unpaired = _mm256_xor_si256(returns, _mm256_cmpeq_epi8(BytesAt(at + 1), constants.tables.line_feed));
    const __m256i after_digit =
        _mm256_or_si256(digits, _mm256_and_si256(_mm256_or_si256(feeds, returns), _mm256_or_si256(before1, before2)));
    return _mm256_andnot_si256(_mm256_or_si256(fourth_digit, unpaired), after_digit);
  }
}

// Appends the values of the block at `at` and returns true if it is one
// of plain lines, with line ends of kEndLength bytes; else returns false.
// For CR LF lines the byte after the block must be readable.
template <std::ptrdiff_t kEndLength>
__attribute__((target("avx2,popcnt"))) inline bool TakePlainBlock(const std::uint8_t*& at,
                                                                 const PlainBlockConstants& constants,
                                                                 std::uint8_t*& out) {
  const __m256i feeds[2] = {_mm256_cmpeq_epi8(BytesAt(at), constants.tables.line_feed),
                            _mm256_cmpeq_epi8(BytesAt(at + 32), constants.tables.line_feed)};
  const __m256i bits = _mm256_and_si256(ShortLinesBits<kEndLength>(at, feeds[0], constants),
                                        ShortLinesBits<kEndLength>(at + 32, feeds[1], constants));
  if (!_mm256_testc_si256(bits, constants.digit_bit)) return false;
  // The bytes read again from here on, as operands of the instructions
  // that take them, rather than kept in registers through the test: the
  // registers are the constants'. The address stays the same, but the
  // compiler no longer knows it.
  __asm__("" : "+r"(at));
  // A line's digits end before its line feed, or before the CR before it:
  // the line feeds are the bytes after those ends.
  const std::uint8_t* const base = at - (kEndLength - 1);
  PairValues pairs;
  TakePairValues(base, 0, feeds[0], constants.tables, pairs);
  TakePairValues(base, 1, feeds[1], constants.tables, pairs);
  out = AppendPairValues(pairs, constants.tables, out);
  return true;
}

// Takes the blocks from text + block on, while they are plain and whole
// below `limit`; returns the first block not taken.
template <std::ptrdiff_t kEndLength>
__attribute__((target("avx2,popcnt"))) inline std::size_t TakePlainBlocks(const std::uint8_t* text, std::size_t block,
                                                                         std::size_t limit, std::uint8_t*& out) {
  PlainBlockConstants constants = PlainBlockConstantsBy32();
  std::uint8_t* values = out;
  const std::uint8_t* at = text + block;
  const std::uint8_t* const end = at + (limit - block) / kBlockBytes * kBlockBytes;
  for (; at != end; at += kBlockBytes) {
    // The compiler no longer knows what the tables hold, from one block to
    // the next: so it keeps them in registers, where it would load them
    // afresh for every block.
    __asm__("" : "+x"(constants.tables.tens), "+x"(constants.tables.hundreds), "+r"(constants.tables.positions));
    if (!TakePlainBlock<kEndLength>(at, constants, values)) break;
  }
  out = values;
  return static_cast<std::size_t>(at - text);
}

#endif

}  // namespace quillet
