// The marks of a block (line_blocks.h) from two loads of 32 bytes (AVX2)
// or one of 64 (AVX-512), where the processor has the instructions: the
// reader looks at every byte of a page, and the fewer instructions it
// takes per block, the closer it reads to the speed of the page's bytes
// passing through memory. Chosen at run time; all find the same marks.
#pragma once

#include <cstdint>

#include "conversion/page/compressed_values.h"
#include "conversion/page/line_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_WIDE_BLOCK_MARKS 1
#include <immintrin.h>
#endif

namespace quillet {

// Sixteen bytes at a time, as every processor does it (line_blocks.h).
struct MarksBy16 {
  static BlockMarks Of(const std::uint8_t* block) { return ScanBlock(block); }
  // Its bytes that end the page; asked only of blocks the reader does not
  // take as plain lines, since no plain block holds one.
  static std::uint64_t PageEndMarks(const std::uint8_t* block) { return MatchMask(block, kPageEndMark); }
  static bool DigitsAndFeedsOnly(const std::uint8_t* block, std::uint64_t& feeds) {
    const BlockMarks marks = ScanBlock(block);
    feeds = marks.line_feeds;
    return (marks.line_feeds | marks.digits) == ~0ull;
  }
  static bool DigitsAndLineEndsOnly(const std::uint8_t* block, std::uint64_t& feeds, std::uint64_t& returns) {
    const BlockMarks marks = ScanBlock(block);
    feeds = marks.line_feeds;
    returns = marks.carriage_returns;
    return (marks.line_feeds | marks.carriage_returns | marks.digits) == ~0ull;
  }
};

#if QUILLET_WIDE_BLOCK_MARKS

inline bool ProcessorMarksBy32() { return __builtin_cpu_supports("avx2"); }
// Only where the values of a block can be compressed too: the loop built
// for 64 bytes at a time does both.
inline bool ProcessorMarksBy64() { return ProcessorCompressesValues(); }

struct MarksBy32 {
  __attribute__((target("avx2"))) static BlockMarks Of(const std::uint8_t* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i ret = _mm256_set1_epi8('\r');
    return {Bits(_mm256_cmpeq_epi8(low, feed), _mm256_cmpeq_epi8(high, feed)),
            Bits(_mm256_cmpeq_epi8(low, ret), _mm256_cmpeq_epi8(high, ret)), Bits(Digits(low), Digits(high))};
  }
  __attribute__((target("avx2"))) static std::uint64_t PageEndMarks(const std::uint8_t* block) {
    const __m256i mark = _mm256_set1_epi8(kPageEndMark);
    return Bits(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)), mark),
                _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32)), mark));
  }
  // The line feeds of a block, and whether all its other bytes are digits:
  // the commonest block, told apart with one test of both halves.
  __attribute__((target("avx2"))) static bool DigitsAndFeedsOnly(const std::uint8_t* block, std::uint64_t& feeds) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i low_feeds = _mm256_cmpeq_epi8(low, feed);
    const __m256i high_feeds = _mm256_cmpeq_epi8(high, feed);
    feeds = Bits(low_feeds, high_feeds);
    const __m256i taken = _mm256_and_si256(_mm256_or_si256(low_feeds, Digits(low)), _mm256_or_si256(high_feeds, Digits(high)));
    return _mm256_testc_si256(taken, _mm256_set1_epi8(-1)) != 0;
  }
  // The same for a block of CR LF lines: its line feeds and carriage
  // returns, and whether all its other bytes are digits.
  __attribute__((target("avx2"))) static bool DigitsAndLineEndsOnly(const std::uint8_t* block, std::uint64_t& feeds,
                                                                    std::uint64_t& returns) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i ret = _mm256_set1_epi8('\r');
    const __m256i low_feeds = _mm256_cmpeq_epi8(low, feed), high_feeds = _mm256_cmpeq_epi8(high, feed);
    const __m256i low_returns = _mm256_cmpeq_epi8(low, ret), high_returns = _mm256_cmpeq_epi8(high, ret);
    feeds = Bits(low_feeds, high_feeds);
    returns = Bits(low_returns, high_returns);
    const __m256i taken =
        _mm256_and_si256(_mm256_or_si256(_mm256_or_si256(low_feeds, low_returns), Digits(low)),
                         _mm256_or_si256(_mm256_or_si256(high_feeds, high_returns), Digits(high)));
    return _mm256_testc_si256(taken, _mm256_set1_epi8(-1)) != 0;
  }

 private:
  // Bytes '0' to '9': moved by 128 - '0', they are the ten lowest signed
  // bytes, -128 to -119, which one signed comparison tells.
  __attribute__((target("avx2"))) static __m256i Digits(__m256i bytes) {
    const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(128 - '0')));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(-118), moved);
  }
  __attribute__((target("avx2"))) static std::uint64_t Bits(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
  }
};

struct MarksBy64 {
  __attribute__((target("avx512f,avx512bw"))) static BlockMarks Of(const std::uint8_t* block) {
    const __m512i bytes = _mm512_loadu_si512(block);
    return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')), _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')),
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9))};
  }
  __attribute__((target("avx512f,avx512bw"))) static std::uint64_t PageEndMarks(const std::uint8_t* block) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(block), _mm512_set1_epi8(kPageEndMark));
  }
  __attribute__((target("avx512f,avx512bw"))) static bool DigitsAndFeedsOnly(const std::uint8_t* block,
                                                                            std::uint64_t& feeds) {
    const __m512i bytes = _mm512_loadu_si512(block);
    feeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    return (feeds | _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9))) ==
           ~0ull;
  }
  __attribute__((target("avx512f,avx512bw"))) static bool DigitsAndLineEndsOnly(const std::uint8_t* block,
                                                                               std::uint64_t& feeds,
                                                                               std::uint64_t& returns) {
    const __m512i bytes = _mm512_loadu_si512(block);
    feeds = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    returns = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
    return (feeds | returns |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9))) == ~0ull;
  }
};

#else

inline bool ProcessorMarksBy32() { return false; }
inline bool ProcessorMarksBy64() { return false; }

#endif

}  // namespace quillet
