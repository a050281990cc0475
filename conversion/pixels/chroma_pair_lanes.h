// The pieces of laying out Chroma420 column pairs in vector registers that
// eight pairs at a time (SSE4.1) and sixteen at a time (AVX2) share: the
// fixed-point offsets, the shuffles that lay out pixels, and the store's
// runs as registers see them. Only for x86-64 builds of GCC or Clang.
#pragma once

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/pixels/chroma_pair.h"
#include "conversion/pixels/chroma_store.h"

namespace quillet::chroma_lanes {

// The outer bytes' offsets, floor(1.402 d) and floor(1.772 d) for a
// chroma byte d less 128, are d plus floor(0.402 d) and 2 d plus
// floor(-0.228 d): the high half of d times the fraction in 16 bits. Every
// product but d = 0 lies at least 0.002 from a whole number, further than
// those fractions err over |d| <= 128; the checks below go through all d.
constexpr std::int16_t kFirstFraction = 26345;   // 0.402
constexpr std::int16_t kThirdFraction = -14942;  // -0.228

constexpr int FloorOfThousandths(int d, int thousandths) {
  const int product = d * thousandths;
  return product >= 0 ? product / 1000 : -((999 - product) / 1000);
}

constexpr bool FractionGivesFloor(int whole, std::int16_t fraction, int thousandths) {
  for (int d = -128; d < 128; ++d) {
    if (whole * d + ((d * fraction) >> 16) != FloorOfThousandths(d, thousandths)) return false;
  }
  return true;
}
static_assert(FractionGivesFloor(1, kFirstFraction, 1402));
static_assert(FractionGivesFloor(2, kThirdFraction, 1772));

// The middle byte's constant, -0.344136 (U - 128) - 0.714136 (V - 128),
// is a whole number of millionths within +-136 million. Raised by a
// multiple of a million it lies in 0..2^29, where its floor division by a
// million is a multiplication by 2^49 / 10^6, rounded up, and a shift by
// 49 bits: that reciprocal errs by less than 1 / 2^29 of a millionth.
constexpr std::int32_t kMiddleRaise = 268'000'000;
constexpr std::int32_t kPerMillion = 562'949'954;
constexpr int kPerMillionShift = 49;
static_assert((std::uint64_t{kPerMillion} * 1'000'000 - (std::uint64_t{1} << kPerMillionShift)) << 29 <
              (std::uint64_t{1} << kPerMillionShift));
static_assert(kMiddleRaise - 136'000'000 > 0 && kMiddleRaise + 136'000'000 < (1 << 29));

#define QUILLET_EIGHT_PAIRS_TARGET __attribute__((target("sse4.1")))

using Picks = std::array<std::uint8_t, 16>;

QUILLET_EIGHT_PAIRS_TARGET inline __m128i Load(const Picks& picks) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(picks.data()));
}

// The offsets of eight pairs as ChromaPair holds them, bytes 0 to 2 of a
// word for each pixel byte: pairs 0 to 3 in `low`, 4 to 7 in `high`.
struct OffsetWords {
  __m128i low;
  __m128i high;
};

// Shuffles that lay out the 48 pixel bytes of eight pairs as three parts
// of 16. Part `part` takes its offsets from the words of pairs kFirstPair
// on, and its lumas from the groups (Y, U, V, Y) of those pairs in an even
// row, or from the sixteen lumas of an odd row. A byte with its high bit
// set makes a shuffle give 0.
constexpr std::array<unsigned, 3> kFirstPair = {0, 2, 4};
template <typename PicksOfAPart>
struct LayoutPicksOf {
  PicksOfAPart offsets;
  PicksOfAPart even_lumas;
  PicksOfAPart odd_lumas;
};
using LayoutPicks = LayoutPicksOf<Picks>;
constexpr std::array<LayoutPicks, 3> kLayout = [] {
  std::array<LayoutPicks, 3> picks{};
  for (unsigned part = 0; part < 3; ++part) {
    for (unsigned at = 0; at < 16; ++at) {
      const unsigned byte = 16 * part + at;
      const unsigned pixel = byte / 3, channel = byte % 3, pair = pixel / 2 - kFirstPair[part];
      picks[part].offsets[at] = static_cast<std::uint8_t>(4 * pair + channel);
      picks[part].even_lumas[at] = static_cast<std::uint8_t>(4 * pair + 3 * (pixel % 2));
      picks[part].odd_lumas[at] = static_cast<std::uint8_t>(pixel);
    }
  }
  return picks;
}();

// Shuffles that gather words of four pairs, half `half` of eight, from
// their offsets kept byte by byte: first bytes then middle bytes in one
// register, third bytes in another.
constexpr std::array<Picks, 2> kFirstMiddleWords = [] {
  std::array<Picks, 2> picks{};
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned at = 0; at < 16; ++at) {
      const unsigned pair = 4 * half + at / 4, byte = at % 4;
      picks[half][at] = static_cast<std::uint8_t>(byte < 2 ? 8 * byte + pair : 0x80);
    }
  }
  return picks;
}();
constexpr std::array<Picks, 2> kThirdWords = [] {
  std::array<Picks, 2> picks{};
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned at = 0; at < 16; ++at) {
      picks[half][at] = static_cast<std::uint8_t>(at % 4 == 2 ? 4 * half + at / 4 : 0x80);
    }
  }
  return picks;
}();

QUILLET_EIGHT_PAIRS_TARGET inline __m128i HalfWords(__m128i first_middle, __m128i third, unsigned half) {
  return _mm_or_si128(_mm_shuffle_epi8(first_middle, Load(kFirstMiddleWords[half])),
                      _mm_shuffle_epi8(third, Load(kThirdWords[half])));
}

QUILLET_EIGHT_PAIRS_TARGET inline OffsetWords WordsOf(__m128i first_middle, __m128i third) {
  return {HalfWords(first_middle, third, 0), HalfWords(first_middle, third, 1)};
}

// The shuffle that takes byte `byte` of each of four groups into the low
// byte of its 32-bit lane, zeros above it.
QUILLET_EIGHT_PAIRS_TARGET inline __m128i BytePicks(int byte) {
  return _mm_setr_epi8(static_cast<char>(byte), -1, -1, -1, static_cast<char>(byte + 4), -1, -1, -1,
                       static_cast<char>(byte + 8), -1, -1, -1, static_cast<char>(byte + 12), -1, -1, -1);
}

// A byte of four groups as 32-bit lanes, less 128.
QUILLET_EIGHT_PAIRS_TARGET inline __m128i Difference(__m128i groups, int byte) {
  return _mm_sub_epi32(_mm_shuffle_epi8(groups, BytePicks(byte)), _mm_set1_epi32(128));
}

// The middle byte's offsets of four pairs, and all ones in the lanes of
// the pairs whose constant is a whole number other than zero.
QUILLET_EIGHT_PAIRS_TARGET inline __m128i MiddleOffsets(__m128i blue, __m128i red, __m128i& whole) {
  const __m128i millionths =
      _mm_add_epi32(_mm_mullo_epi32(blue, _mm_set1_epi32(-344'136)), _mm_mullo_epi32(red, _mm_set1_epi32(-714'136)));
  const __m128i raised = _mm_add_epi32(millionths, _mm_set1_epi32(kMiddleRaise));
  const __m128i per_million = _mm_set1_epi32(kPerMillion);
  // Lanes 0 and 2, then 1 and 3, each product in 64 bits.
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(raised, per_million), kPerMillionShift);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(raised, 32), per_million), kPerMillionShift);
  const __m128i floors = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  const __m128i rest = _mm_sub_epi32(raised, _mm_mullo_epi32(floors, _mm_set1_epi32(1'000'000)));
  const __m128i zero = _mm_setzero_si128();
  whole = _mm_andnot_si128(_mm_cmpeq_epi32(millionths, zero), _mm_cmpeq_epi32(rest, zero));
  return _mm_sub_epi32(floors, _mm_set1_epi32(kMiddleRaise / 1'000'000));
}

// The offsets of eight pairs from their groups (Y, U, V, Y), pairs 0 to 3
// in `low` and 4 to 7 in `high`; false where one needs the formula.
QUILLET_EIGHT_PAIRS_TARGET inline bool OffsetsOf(__m128i low, __m128i high, OffsetWords& raise, OffsetWords& lower) {
  const __m128i blue_low = Difference(low, 1), blue_high = Difference(high, 1);
  const __m128i red_low = Difference(low, 2), red_high = Difference(high, 2);
  __m128i whole_low, whole_high;
  const __m128i middle = _mm_packs_epi32(MiddleOffsets(blue_low, red_low, whole_low),
                                         MiddleOffsets(blue_high, red_high, whole_high));
  if (_mm_movemask_epi8(_mm_or_si128(whole_low, whole_high)) != 0) return false;
  // Eight pairs' offsets in 16-bit lanes, then as bytes.
  const __m128i zero = _mm_setzero_si128();
  const __m128i blue = _mm_packs_epi32(blue_low, blue_high), red = _mm_packs_epi32(red_low, red_high);
  const __m128i first = _mm_add_epi16(red, _mm_mulhi_epi16(red, _mm_set1_epi16(kFirstFraction)));
  const __m128i third = _mm_add_epi16(_mm_add_epi16(blue, blue), _mm_mulhi_epi16(blue, _mm_set1_epi16(kThirdFraction)));
  raise = WordsOf(_mm_packus_epi16(first, middle), _mm_packus_epi16(third, zero));
  lower = WordsOf(_mm_packus_epi16(_mm_sub_epi16(zero, first), _mm_sub_epi16(zero, middle)),
                  _mm_packus_epi16(_mm_sub_epi16(zero, third), zero));
  return true;
}

// 16 bytes of pixels, part `part` of eight pairs' 48, from the lumas in
// `lumas` that `luma_picks` picks.
QUILLET_EIGHT_PAIRS_TARGET inline void StorePart(std::uint8_t* to, __m128i lumas, const Picks& luma_picks,
                                                 __m128i raise, __m128i lower, const Picks& offset_picks) {
  const __m128i picks = Load(offset_picks);
  const __m128i raised = _mm_adds_epu8(_mm_shuffle_epi8(lumas, Load(luma_picks)), _mm_shuffle_epi8(raise, picks));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_subs_epu8(raised, _mm_shuffle_epi8(lower, picks)));
}

// The 48 pixel bytes of eight pairs; `luma_picks` is a member of
// LayoutPicks, and the lumas of each part are in its register.
QUILLET_EIGHT_PAIRS_TARGET inline void StorePixels(std::uint8_t* to, __m128i lumas0, __m128i lumas1, __m128i lumas2,
                                                   Picks LayoutPicks::*luma_picks, const OffsetWords& raise,
                                                   const OffsetWords& lower) {
  StorePart(to, lumas0, kLayout[0].*luma_picks, raise.low, lower.low, kLayout[0].offsets);
  StorePart(to + 16, lumas1, kLayout[1].*luma_picks, _mm_alignr_epi8(raise.high, raise.low, 8),
            _mm_alignr_epi8(lower.high, lower.low, 8), kLayout[1].offsets);
  StorePart(to + 32, lumas2, kLayout[2].*luma_picks, raise.high, lower.high, kLayout[2].offsets);
}

// Runs as vector registers see them: four words, the first index, then
// U, V and by_formula, raise and lower.
using Run = ChromaStore::Run;
static_assert(sizeof(Run) == 16 && offsetof(Run, pair) == 4 && offsetof(ChromaPair, u) == 0 &&
              offsetof(ChromaPair, v) == 1 && offsetof(ChromaPair, by_formula) == 2 &&
              offsetof(ChromaPair, raise) == 4 && offsetof(ChromaPair, lower) == 8);

// The chroma words of four pairs from their groups (Y, U, V, Y), as
// ChromaStore keeps them one by one: U and V, with by_formula false.
QUILLET_EIGHT_PAIRS_TARGET inline __m128i ChromaWords(__m128i groups) {
  return _mm_and_si128(_mm_srli_epi32(groups, 8), _mm_set1_epi32(0xFFFF));
}

// Into a store that keeps pairs one by one, the words of eight pairs from
// `index` on, from their groups and offsets.
QUILLET_EIGHT_PAIRS_TARGET inline void StoreEightWords(const ChromaStore::PairWords& words, std::uint32_t index,
                                                       __m128i low, __m128i high, const OffsetWords& raise,
                                                       const OffsetWords& lower) {
  const auto store = [index](std::uint32_t* to, __m128i first, __m128i second) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + index), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + index + 4), second);
  };
  store(words.chroma, ChromaWords(low), ChromaWords(high));
  store(words.raise, raise.low, raise.high);
  store(words.lower, lower.low, lower.high);
}

// The runs that pairs `index` to `index` + 3 would start, from their
// groups (Y, U, V, Y) and offsets, as ChromaStore::Run lays them out.
QUILLET_EIGHT_PAIRS_TARGET inline void StoreFourRuns(std::uint8_t* to, std::uint32_t index, __m128i groups,
                                                     __m128i raise, __m128i lower) {
  const __m128i indices = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(index)), _mm_setr_epi32(0, 1, 2, 3));
  const __m128i chroma = ChromaWords(groups);
  const __m128i front01 = _mm_unpacklo_epi32(indices, chroma), front23 = _mm_unpackhi_epi32(indices, chroma);
  const __m128i back01 = _mm_unpacklo_epi32(raise, lower), back23 = _mm_unpackhi_epi32(raise, lower);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi64(front01, back01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_unpackhi_epi64(front01, back01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), _mm_unpacklo_epi64(front23, back23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), _mm_unpackhi_epi64(front23, back23));
}

// The runs that the pairs `starts` marks among eight start, into `store`.
QUILLET_EIGHT_PAIRS_TARGET inline void StoreStarts(std::uint32_t first_index, __m128i low, __m128i high,
                                            const OffsetWords& raise, const OffsetWords& lower, unsigned starts,
                                            ChromaStore& store) {
  if (!store.Holds(8)) {
    // Held runs spill first: one at a time, as the store asks.
    alignas(16) std::array<std::uint32_t, 8> raise_of;
    alignas(16) std::array<std::uint32_t, 8> lower_of;
    alignas(16) std::array<std::uint8_t, 32> groups;
    _mm_store_si128(reinterpret_cast<__m128i*>(raise_of.data()), raise.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(raise_of.data() + 4), raise.high);
    _mm_store_si128(reinterpret_cast<__m128i*>(lower_of.data()), lower.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(lower_of.data() + 4), lower.high);
    _mm_store_si128(reinterpret_cast<__m128i*>(groups.data()), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(groups.data() + 16), high);
    for (; starts != 0; starts &= starts - 1) {
      const int pair = std::countr_zero(starts);
      ChromaPair chroma;
      chroma.u = groups[4 * pair + 1];
      chroma.v = groups[4 * pair + 2];
      chroma.raise = raise_of[pair];
      chroma.lower = lower_of[pair];
      store.Store(first_index + static_cast<std::uint32_t>(pair), chroma);
    }
    return;
  }
  alignas(16) std::array<std::uint8_t, 8 * sizeof(Run)> runs;
  StoreFourRuns(runs.data(), first_index, low, raise.low, lower.low);
  StoreFourRuns(runs.data() + 64, first_index + 4, high, raise.high, lower.high);
  if (starts == 0xFF) {
    // Noise: every pair starts a run.
    std::array<Run, 8> all;
    std::memcpy(all.data(), runs.data(), sizeof all);
    store.StoreStarts(all);
    return;
  }
  for (; starts != 0; starts &= starts - 1) {
    Run run;
    std::memcpy(&run, runs.data() + sizeof run * static_cast<unsigned>(std::countr_zero(starts)), sizeof run);
    store.StoreStart(run);
  }
}

// The words of four runs: their second, third and fourth word (U, V and
// by_formula; raise; lower), each of the four runs' in one register.
struct RunWords {
  __m128i chroma;
  __m128i raise;
  __m128i lower;
};
QUILLET_EIGHT_PAIRS_TARGET inline RunWords WordsOfRuns(const Run* runs) {
  const auto run = [runs](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(runs + at)); };
  // Words 0 and 1 of runs 0 and 1, then of 2 and 3; words 2 and 3 alike.
  const __m128i front01 = _mm_unpacklo_epi32(run(0), run(1)), front23 = _mm_unpacklo_epi32(run(2), run(3));
  const __m128i back01 = _mm_unpackhi_epi32(run(0), run(1)), back23 = _mm_unpackhi_epi32(run(2), run(3));
  return {_mm_unpackhi_epi64(front01, front23), _mm_unpacklo_epi64(back01, back23),
          _mm_unpackhi_epi64(back01, back23)};
}

}  // namespace quillet::chroma_lanes
