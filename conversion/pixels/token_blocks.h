// The tokens of a packed data section 64 bytes at a time, where the
// processor has AVX2. A token is a stretch up to and including a pair,
// then the pair's count. Which bytes are counts is found for the whole
// block at once, by adding and masking: the block's expansion is then its
// bytes less its counts, gathered sixteen at a time, with each count that
// is not 0 replaced by its copies. Most counts of a packed page are 0,
// written wherever two neighbours happen to be equal. Inline, so that the
// expansion built for AVX2 takes each block without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/page/marked_bytes.h"
#include "conversion/pixels/run_expansion.h"

#if QUILLET_GATHERS_MARKED_BYTES
#define QUILLET_EXPANDS_TOKEN_BLOCKS 1
#endif

namespace quillet {

// Bits 0, 3, 6, ... 63: where a run of equal bytes that starts at bit 0
// ends its pairs.
inline constexpr std::uint64_t kEveryThirdBit = 0x9249'2492'4924'9249;

// The pair ends of `repeats` (bit i: byte i equals byte i - 1), were each
// run of set bits free to end a pair at its first bit: a pair, its count
// and the fresh byte after it take three bits, so the run's pairs end at
// every third bit from there. Adding a run's first bit clears the run, so
// the runs that start at each of the three phases are told apart at once.
inline std::uint64_t PairEndsOfRuns(std::uint64_t repeats) {
  const std::uint64_t starts = repeats & ~(repeats << 1);
  std::uint64_t ends = 0;
  for (int phase = 0; phase < 3; ++phase) {
    const std::uint64_t phase_bits = kEveryThirdBit << phase;
    ends |= repeats & ~(repeats + (starts & phase_bits)) & phase_bits;
  }
  return ends;
}

// The pair ends of `repeats`, whose bits that fall on a fresh byte or a
// count at the block's start are already clear. A run may start on the
// fresh byte two after the last pair of the run before it: that run's
// pairs then end from its second bit on, which moves its own last pair,
// and so on along runs one byte apart. Each round settles one more run of
// such a chain; a block mostly has none.
inline std::uint64_t PairEnds(std::uint64_t repeats) {
  const std::uint64_t starts = repeats & ~(repeats << 1);
  std::uint64_t free_bits = repeats;
  std::uint64_t ends = PairEndsOfRuns(free_bits);
  for (;;) {
    const std::uint64_t settled = repeats & ~(starts & (ends << 2));
    if (settled == free_bits) return ends;
    free_bits = settled;
    ends = PairEndsOfRuns(free_bits);
  }
}

#if QUILLET_EXPANDS_TOKEN_BLOCKS

inline bool ProcessorExpandsTokenBlocks() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}

// Appends the expansion of sixteen bytes at `from`, given as `bytes`:
// all but the counts (`counts`), with the copies of each count that is
// not 0 (`copying`) in its place, in whole 16-byte steps.
__attribute__((target("avx2,popcnt,bmi"))) inline std::uint8_t* ExpandSixteen(__m128i bytes, const std::uint8_t* from,
                                                                          unsigned counts, unsigned copying,
                                                                          std::uint8_t* to) {
  unsigned ahead = 0xFFFF;
  while (copying != 0) {
    const auto count_at = static_cast<unsigned>(__builtin_ctz(copying));
    to = AppendMarked(bytes, ~counts & ahead & ((1u << count_at) - 1), to);
    const std::uint8_t copies = from[count_at];
    const std::uint8_t byte = from[static_cast<int>(count_at) - 1];
    for (std::size_t done = 0; done < copies; done += 16) std::memset(to + done, byte, 16);
    to += copies;
    ahead = 0xFFFF & ~((2u << count_at) - 1);
    copying &= copying - 1;
  }
  return AppendMarked(bytes, ~counts & ahead, to);
}

__attribute__((target("avx2"))) inline __m256i LoadBytes32(const std::uint8_t* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// The high bits of the bytes of `low`, then of `high`.
__attribute__((target("avx2"))) inline std::uint64_t MaskOf64(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// By the role of a block's first byte, the bits of its repeats that may end
// a pair: a fresh byte ends none; nor does a count, nor the fresh byte
// after it.
inline constexpr std::uint64_t kRepeatsLeft[] = {~0ull, ~3ull, ~1ull};  // Normal, Count, Fresh
static_assert(static_cast<int>(ExpansionState::Count) == 1 && static_cast<int>(ExpansionState::Fresh) == 2);
// By the block's last two bits of pair ends, the role of the byte after it:
// a pair that ends at bit 63 is counted by it, one at bit 62 makes it
// fresh. Pairs end at least three bits apart.
inline constexpr ExpansionState kRoleAfter[] = {ExpansionState::Normal, ExpansionState::Fresh, ExpansionState::Count,
                                                ExpansionState::Count};

struct ExpandedBlock {
  std::uint8_t* to;  // the end of the block's expansion
  ExpansionState next;  // of the byte after the block
};

// Appends the expansion of the 64 bytes at `block`, whose first byte is
// as `role` says; the byte before them must be readable. Up to 16 bytes beyond the
// expansion are scratch.
__attribute__((target("avx2,popcnt,bmi"))) inline ExpandedBlock ExpandTokenBlock(const std::uint8_t* block,
                                                                             ExpansionState role, std::uint8_t* to) {
  const __m256i first = LoadBytes32(block), second = LoadBytes32(block + 32);
  const __m256i zero = _mm256_setzero_si256();
  std::uint64_t repeats = MaskOf64(_mm256_cmpeq_epi8(first, LoadBytes32(block - 1)),
                                   _mm256_cmpeq_epi8(second, LoadBytes32(block + 31)));
  const std::uint64_t zeros = MaskOf64(_mm256_cmpeq_epi8(first, zero), _mm256_cmpeq_epi8(second, zero));
  repeats &= kRepeatsLeft[static_cast<int>(role)];
  const std::uint64_t ends = PairEnds(repeats);
  const std::uint64_t counts = ends << 1 | std::uint64_t{role == ExpansionState::Count};
  const std::uint64_t copying = counts & ~zeros;
  const __m128i sixteens[4] = {_mm256_castsi256_si128(first), _mm256_extracti128_si256(first, 1),
                               _mm256_castsi256_si128(second), _mm256_extracti128_si256(second, 1)};
  // Mostly no count in the block has copies: then it is four gathers.
  if (copying == 0) {
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part) {
      to = AppendMarked(sixteens[part], ~static_cast<unsigned>(counts >> (16 * part)) & 0xFFFF, to);
    }
  } else {
#pragma GCC unroll 4
    for (int part = 0; part < 4; ++part) {
      const auto part_counts = static_cast<unsigned>(counts >> (16 * part)) & 0xFFFF;
      const auto part_copying = static_cast<unsigned>(copying >> (16 * part)) & 0xFFFF;
      to = ExpandSixteen(sixteens[part], block + 16 * part, part_counts, part_copying, to);
    }
  }
  return {to, kRoleAfter[ends >> 62]};
}

#else

inline bool ProcessorExpandsTokenBlocks() { return false; }

#endif

}  // namespace quillet
