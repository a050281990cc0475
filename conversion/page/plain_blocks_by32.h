// Runs of whole blocks of plain lines, thirty-two bytes at a time (AVX2):
// the page reader's commonest blocks, told plain and their values taken in
// one pass over their bytes. Inline, so that the reader's loop built for
// these instructions keeps the constants in registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/page/line_blocks.h"
#include "conversion/page/shuffled_values_by32.h"

namespace quillet {

#if QUILLET_SHUFFLES_VALUES_BY32

// Each block of a run comes right after a block of plain lines with the
// same line ends, so that the three bytes before it are digits and line
// ends too. Among such bytes bit 4 (0x10) is set in the digits alone, and
// the least of four bytes is a digit only where all four are: a line too
// long, or an empty one, shows in the bytes as they stand and the three
// before each, with no mask of the block's line ends taken.
//
// The values are those of ShuffledValuesBy32, but negated: the shuffles'
// tables of the tens and hundreds negated, the last digit taken off. A
// multiply-add of a pair of bytes by 0 and -1 then leaves the value of the
// line that ends in the pair in the low byte of the pair's word (v - 256),
// and the low bytes are gathered as they are, with no absolute value taken
// and no packing of the words.
inline constexpr std::array<std::uint8_t, 32> kNegatedTensByByte = [] {
  std::array<std::uint8_t, 32> lanes{};
  for (std::size_t at = 0; at < lanes.size(); ++at) lanes[at] = static_cast<std::uint8_t>(0 - kTensLessZeroByByte[at]);
  return lanes;
}();
inline constexpr std::array<std::uint8_t, 32> kNegatedHundredsByByte = [] {
  std::array<std::uint8_t, 32> lanes{};
  for (std::size_t at = 0; at < lanes.size(); ++at) lanes[at] = static_cast<std::uint8_t>(0 - kHundredsInEachLane[at]);
  return lanes;
}();

// For each 8-bit mask of the eight pairs of sixteen bytes, the positions
// of the low bytes of the pairs it marks, lowest first, then 0x80; and how
// many it marks. The counts lie after the positions, so that reading the
// sixteen bytes from the last mask's eight stays within the tables.
struct PairGatherTables {
  std::array<std::array<std::uint8_t, 8>, 256> positions;
  std::array<std::uint8_t, 256> counts;
};
inline constexpr PairGatherTables kPairGatherTables = [] {
  PairGatherTables tables{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    tables.positions[mask].fill(0x80);
    unsigned taken = 0;
    for (unsigned pair = 0; pair < 8; ++pair) {
      if (mask & (1u << pair)) tables.positions[mask][taken++] = static_cast<std::uint8_t>(2 * pair);
    }
    tables.counts[mask] = static_cast<std::uint8_t>(taken);
  }
  return tables;
}();

struct PlainBlockConstants {
  __m256i line_feed;
  __m256i carriage_return;
  __m256i digit_shift;  // moves '0' to '9' to the ten lowest signed bytes
  __m256i digit_limit;
  __m256i digit_bit;  // bit 4
  __m256i negated_tens;
  __m256i negated_hundreds;
  const PairGatherTables* gather;
};

__attribute__((target("avx2"))) inline __m256i BytesIn(const std::array<std::uint8_t, 32>& table) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.data()));
}

__attribute__((target("avx2"))) inline PlainBlockConstants PlainBlockConstantsBy32() {
  return {_mm256_set1_epi8('\n'),
          _mm256_set1_epi8('\r'),
          _mm256_set1_epi8(static_cast<char>(128 - '0')),
          _mm256_set1_epi8(-118),
          _mm256_set1_epi8(0x10),
          BytesIn(kNegatedTensByByte),
          BytesIn(kNegatedHundredsByByte),
          &kPairGatherTables};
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
  const __m256i fourth_digit =
      _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(digits, before1), before2), BytesAt(at - 3));
  if constexpr (kEndLength == 1) {
    // A line feed takes the bit of the byte before it.
    return _mm256_andnot_si256(fourth_digit, _mm256_blendv_epi8(digits, before1, feeds));
  } else {
    const __m256i returns = _mm256_cmpeq_epi8(bytes, constants.carriage_return);
    const __m256i unpaired = _mm256_xor_si256(returns, _mm256_cmpeq_epi8(BytesAt(at + 1), constants.line_feed));
    const __m256i after_digit =
        _mm256_blendv_epi8(digits, _mm256_or_si256(before1, before2), _mm256_or_si256(feeds, returns));
    return _mm256_andnot_si256(_mm256_or_si256(fourth_digit, unpaired), after_digit);
  }
}

// The words of the pairs of the 32 bytes from `at` that end a line's
// digits, those of `ends` (ShuffledValuesBy32): the line's value in the
// low byte of the word of the pair that ends it.
__attribute__((target("avx2"))) inline __m256i ValueWords(const std::uint8_t* at, __m256i ends,
                                                         const PlainBlockConstants& constants) {
  const __m256i before_last = BytesAt(at - 2);
  const __m256i hundred_digits = _mm256_or_si256(BytesAt(at - 3), _mm256_cmpeq_epi8(before_last, constants.line_feed));
  const __m256i tens_and_hundreds = _mm256_add_epi8(_mm256_shuffle_epi8(constants.negated_tens, before_last),
                                                    _mm256_shuffle_epi8(constants.negated_hundreds, hundred_digits));
  return _mm256_maddubs_epi16(_mm256_sub_epi8(tens_and_hundreds, BytesAt(at - 1)), ends);
}

// Appends the values in the words of the two halves of a block, whose
// pairs that end a line `ends` tells. Needs 16 bytes of room beyond the
// values.
__attribute__((target("avx2"))) inline std::uint8_t* AppendValues(const __m256i words[2], const __m256i ends[2],
                                                                  const PlainBlockConstants& constants,
                                                                  std::uint8_t* out) {
  // -255 in the word of each pair that ends a line. Bits 0 to 7 are the
  // pairs of the low lane of the first half, 8 to 15 of the second's, 16 to
  // 23 of the high lane of the first, 24 to 31 of the second's.
  const auto taken = static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_packs_epi16(_mm256_maddubs_epi16(ends[0], ends[0]), _mm256_maddubs_epi16(ends[1], ends[1]))));
  const PairGatherTables& tables = *constants.gather;
  for (int half = 0; half < 2; ++half) {
    // As indexes of the width of an address, which the compiler then need
    // not widen again.
    const std::size_t low = (taken >> (8 * half)) & 0xFF, high = (taken >> (16 + 8 * half)) & 0xFF;
    // The high lane's positions are the first eight of the sixteen bytes read.
    const __m256i positions = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.positions[low].data()))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.positions[high].data())), 1);
    const __m256i gathered = _mm256_shuffle_epi8(words[half], positions);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(gathered));
    out += tables.counts[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(gathered, 1));
    out += tables.counts[high];
  }
  return out;
}

// Appends the values of the block at `at` and returns true if it is one
// of plain lines, with line ends of kEndLength bytes; else returns false.
// For CR LF lines the byte after the block must be readable.
template <std::ptrdiff_t kEndLength>
__attribute__((target("avx2"))) inline bool TakePlainBlock(const std::uint8_t* at, const PlainBlockConstants& constants,
                                                          std::uint8_t*& out) {
  // The values as well as the test, half by half, from the same bytes: so
  // that each is read once, for both. Read again for the values after the
  // test, the bytes were fewer instructions but twice the reads, and the
  // reads were what held the loop back. A line's digits end before its
  // line feed, or before the CR before it: the line feeds are the bytes
  // after those ends.
  __m256i feeds[2], words[2], bits[2];
  for (int half = 0; half < 2; ++half) {
    const std::uint8_t* const bytes = at + 32 * half;
    feeds[half] = _mm256_cmpeq_epi8(BytesAt(bytes), constants.line_feed);
    bits[half] = ShortLinesBits<kEndLength>(bytes, feeds[half], constants);
    words[half] = ValueWords(bytes - (kEndLength - 1), feeds[half], constants);
  }
  if (!_mm256_testc_si256(_mm256_and_si256(bits[0], bits[1]), constants.digit_bit)) return false;
  out = AppendValues(words, feeds, constants, out);
  return true;
}

// Takes the blocks from text + block on, while they are plain and whole
// below `limit`; returns the first block not taken.
template <std::ptrdiff_t kEndLength>
__attribute__((target("avx2"))) inline std::size_t TakePlainBlocks(const std::uint8_t* text, std::size_t block,
                                                                  std::size_t limit, std::uint8_t*& out) {
  PlainBlockConstants constants = PlainBlockConstantsBy32();
  // Where the compiler no longer knows the tables' address, it keeps it in
  // a register rather than work it out for every block.
  __asm__("" : "+r"(constants.gather));
  std::uint8_t* values = out;
  const std::uint8_t* at = text + block;
  const std::uint8_t* const end = at + (limit - block) / kBlockBytes * kBlockBytes;
  for (; at != end; at += kBlockBytes) {
    // The compiler no longer knows what the tables hold, from one block to
    // the next: so it keeps them in registers, where it would load them
    // afresh for every block.
    __asm__("" : "+x"(constants.negated_tens), "+x"(constants.negated_hundreds));
    if (!TakePlainBlock<kEndLength>(at, constants, values)) break;
  }
  out = values;
  return static_cast<std::size_t>(at - text);
}

#endif

}  // namespace quillet
