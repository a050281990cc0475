#include "conversion/pixels/chroma_pairs_in_vectors.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#if QUILLET_LAYS_OUT_PAIRS_IN_VECTORS
#include "conversion/pixels/chroma_pair_lanes.h"
#endif

namespace quillet {

#if QUILLET_LAYS_OUT_PAIRS_IN_VECTORS

namespace {

using namespace chroma_lanes;

#define QUILLET_SIXTEEN_PAIRS_TARGET __attribute__((target("avx2")))

// AVX2's byte shuffles stay within each 128-bit half of a register, so
// sixteen pairs are two sets of eight side by side: every register below
// holds in its low half what the eight-pair layout holds for pairs 0 to
// 7, and in its high half the same for pairs 8 to 15.
struct WideOffsetWords {
  __m256i low;   // the words of pairs 0 to 3, and 8 to 11
  __m256i high;  // of pairs 4 to 7, and 12 to 15
};

// A shuffle's sixteen picks twice over, for both halves: one load of 32
// bytes, where sixteen broadcast to both halves take a load and an insert.
using WidePicks = std::array<std::uint8_t, 32>;

constexpr WidePicks Twice(const Picks& picks) {
  WidePicks both{};
  for (std::size_t at = 0; at < both.size(); ++at) both[at] = picks[at % picks.size()];
  return both;
}

using WideLayoutPicks = LayoutPicksOf<WidePicks>;
constexpr std::array<WideLayoutPicks, 3> kWideLayout = [] {
  std::array<WideLayoutPicks, 3> wide{};
  for (std::size_t part = 0; part < wide.size(); ++part) {
    wide[part] = {Twice(kLayout[part].offsets), Twice(kLayout[part].even_lumas), Twice(kLayout[part].odd_lumas)};
  }
  return wide;
}();
constexpr std::array<WidePicks, 2> kWideFirstMiddleWords = {Twice(kFirstMiddleWords[0]), Twice(kFirstMiddleWords[1])};
constexpr std::array<WidePicks, 2> kWideThirdWords = {Twice(kThirdWords[0]), Twice(kThirdWords[1])};

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i LoadBoth(const WidePicks& picks) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks.data()));
}

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i LoadHalves(const std::uint8_t* low, const std::uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i HalfWords(__m256i first_middle, __m256i third, unsigned half) {
  return _mm256_or_si256(_mm256_shuffle_epi8(first_middle, LoadBoth(kWideFirstMiddleWords[half])),
                         _mm256_shuffle_epi8(third, LoadBoth(kWideThirdWords[half])));
}

QUILLET_SIXTEEN_PAIRS_TARGET inline WideOffsetWords WordsOf(__m256i first_middle, __m256i third) {
  return {HalfWords(first_middle, third, 0), HalfWords(first_middle, third, 1)};
}

// A 32-bit constant in every lane.
using Lanes = std::array<std::uint32_t, 8>;

constexpr Lanes EveryLane(std::int64_t value) {
  Lanes lanes{};
  lanes.fill(static_cast<std::uint32_t>(value));
  return lanes;
}

// The constants of the layout, from memory: each instruction that needs
// one reads it there. Short of vector registers in the loop, the compiler
// would otherwise rebuild each one on every sixteen pairs from an
// immediate, three instructions apiece.
struct alignas(32) LayoutConstants {
  // Shuffles that take U, V, and the chroma word as ChromaStore keeps it,
  // of each group into the low bytes of its lane, zeros above; then the
  // chroma bytes of a group.
  WidePicks blue_bytes;
  WidePicks red_bytes;
  WidePicks chroma_words;
  Lanes chroma_bytes;
  Lanes one_twenty_eight;
  Lanes blue_millionths;
  Lanes red_millionths;
  Lanes middle_raise;
  Lanes per_million;
  Lanes million;
  Lanes whole_raise;
  Lanes first_fraction;
  Lanes third_fraction;
  Lanes top_lane;
};
// A 16-bit constant in both halves of every lane.
constexpr std::int64_t InBothHalves(std::int16_t word) {
  return std::int64_t{static_cast<std::uint16_t>(word)} * 0x10001;
}
constexpr LayoutConstants kConstants = [] {
  LayoutConstants constants{};
  for (std::size_t at = 0; at < 32; ++at) {
    const bool low_byte = at % 4 == 0;
    constants.blue_bytes[at] = static_cast<std::uint8_t>(low_byte ? at % 16 + 1 : 0x80);
    constants.red_bytes[at] = static_cast<std::uint8_t>(low_byte ? at % 16 + 2 : 0x80);
    constants.chroma_words[at] = static_cast<std::uint8_t>(at % 4 < 2 ? at % 16 + 1 : 0x80);
  }
  constants.chroma_bytes = EveryLane(0x00FFFF00);
  constants.one_twenty_eight = EveryLane(128);
  constants.blue_millionths = EveryLane(-344'136);
  constants.red_millionths = EveryLane(-714'136);
  constants.middle_raise = EveryLane(kMiddleRaise);
  constants.per_million = EveryLane(kPerMillion);
  constants.million = EveryLane(1'000'000);
  constants.whole_raise = EveryLane(kMiddleRaise / 1'000'000);
  constants.first_fraction = EveryLane(InBothHalves(kFirstFraction));
  constants.third_fraction = EveryLane(InBothHalves(kThirdFraction));
  constants.top_lane = EveryLane(7);
  return constants;
}();

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i Load(const Lanes& lanes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.data()));
}

// kConstants, where the compiler no longer knows what they hold: so it
// leaves them in memory.
inline const LayoutConstants& ConstantsInMemory() {
  const LayoutConstants* constants = &kConstants;
  __asm__("" : "+r"(constants));
  return *constants;
}

// A byte of four groups in each half as 32-bit lanes, less 128.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i Difference(__m256i groups, const WidePicks& byte,
                                                       const LayoutConstants& constants) {
  return _mm256_sub_epi32(_mm256_shuffle_epi8(groups, LoadBoth(byte)), Load(constants.one_twenty_eight));
}

// The middle byte's offsets of eight pairs, and all ones in the lanes of
// the pairs whose constant is a whole number other than zero (as the
// eight-pair layout works them out).
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i MiddleOffsets(__m256i blue, __m256i red, __m256i& whole,
                                                          const LayoutConstants& constants) {
  const __m256i millionths = _mm256_add_epi32(_mm256_mullo_epi32(blue, Load(constants.blue_millionths)),
                                              _mm256_mullo_epi32(red, Load(constants.red_millionths)));
  const __m256i raised = _mm256_add_epi32(millionths, Load(constants.middle_raise));
  const __m256i per_million = Load(constants.per_million);
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(raised, per_million), kPerMillionShift);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(raised, 32), per_million), kPerMillionShift);
  const __m256i floors = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
  const __m256i rest = _mm256_sub_epi32(raised, _mm256_mullo_epi32(floors, Load(constants.million)));
  const __m256i zero = _mm256_setzero_si256();
  whole = _mm256_andnot_si256(_mm256_cmpeq_epi32(millionths, zero), _mm256_cmpeq_epi32(rest, zero));
  return _mm256_sub_epi32(floors, Load(constants.whole_raise));
}

// The offsets of sixteen pairs from their groups (Y, U, V, Y), halves as
// WideOffsetWords lays them out; false where one needs the formula.
QUILLET_SIXTEEN_PAIRS_TARGET inline bool OffsetsOf(__m256i low, __m256i high, WideOffsetWords& raise,
                                                   WideOffsetWords& lower, const LayoutConstants& constants) {
  const __m256i blue_low = Difference(low, constants.blue_bytes, constants);
  const __m256i blue_high = Difference(high, constants.blue_bytes, constants);
  const __m256i red_low = Difference(low, constants.red_bytes, constants);
  const __m256i red_high = Difference(high, constants.red_bytes, constants);
  __m256i whole_low, whole_high;
  const __m256i middle = _mm256_packs_epi32(MiddleOffsets(blue_low, red_low, whole_low, constants),
                                            MiddleOffsets(blue_high, red_high, whole_high, constants));
  if (!_mm256_testz_si256(whole_low, whole_low) || !_mm256_testz_si256(whole_high, whole_high)) return false;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i blue = _mm256_packs_epi32(blue_low, blue_high), red = _mm256_packs_epi32(red_low, red_high);
  const __m256i first = _mm256_add_epi16(red, _mm256_mulhi_epi16(red, Load(constants.first_fraction)));
  const __m256i third =
      _mm256_add_epi16(_mm256_add_epi16(blue, blue), _mm256_mulhi_epi16(blue, Load(constants.third_fraction)));
  raise = WordsOf(_mm256_packus_epi16(first, middle), _mm256_packus_epi16(third, zero));
  lower = WordsOf(_mm256_packus_epi16(_mm256_sub_epi16(zero, first), _mm256_sub_epi16(zero, middle)),
                  _mm256_packus_epi16(_mm256_sub_epi16(zero, third), zero));
  return true;
}

// Part `part` of the 48 pixel bytes of pairs 0 to 7 in the low half, of
// pairs 8 to 15 in the high half.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i PixelPart(__m256i lumas, const WidePicks& luma_picks, __m256i raise,
                                                      __m256i lower, const WidePicks& offset_picks) {
  const __m256i picks = LoadBoth(offset_picks);
  const __m256i raised =
      _mm256_adds_epu8(_mm256_shuffle_epi8(lumas, LoadBoth(luma_picks)), _mm256_shuffle_epi8(raise, picks));
  return _mm256_subs_epu8(raised, _mm256_shuffle_epi8(lower, picks));
}

// The 96 pixel bytes of sixteen pairs, as StorePixels lays out eight.
QUILLET_SIXTEEN_PAIRS_TARGET inline void StorePixels(std::uint8_t* to, __m256i lumas0, __m256i lumas1,
                                                     __m256i lumas2, WidePicks WideLayoutPicks::*luma_picks,
                                                     const WideOffsetWords& raise, const WideOffsetWords& lower) {
  const __m256i part0 = PixelPart(lumas0, kWideLayout[0].*luma_picks, raise.low, lower.low, kWideLayout[0].offsets);
  const __m256i part1 = PixelPart(lumas1, kWideLayout[1].*luma_picks, _mm256_alignr_epi8(raise.high, raise.low, 8),
                                  _mm256_alignr_epi8(lower.high, lower.low, 8), kWideLayout[1].offsets);
  const __m256i part2 = PixelPart(lumas2, kWideLayout[2].*luma_picks, raise.high, lower.high, kWideLayout[2].offsets);
  // The three parts of pairs 0 to 7, then those of pairs 8 to 15.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(part0, part1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_permute2x128_si256(part2, part0, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 64), _mm256_permute2x128_si256(part1, part2, 0x31));
}

QUILLET_SIXTEEN_PAIRS_TARGET inline WideOffsetWords Broadcast(std::uint32_t word) {
  const __m256i every = _mm256_set1_epi32(static_cast<int>(word));
  return {every, every};
}

// The pair before group `laid` of an even row's groups.
ChromaPair PairBefore(const std::uint8_t* groups, std::size_t laid, const ChromaPair& last) {
  return laid == 0 ? last : ChromaPair::Of(groups[4 * laid - 3], groups[4 * laid - 2]);
}

// Words of pairs 0 to 7 and of 8 to 15 from registers whose halves hold
// 0 to 3 and 8 to 11 (`low`), 4 to 7 and 12 to 15 (`high`), into `to`.
QUILLET_SIXTEEN_PAIRS_TARGET inline void StoreInOrder(std::uint32_t* to, __m256i low, __m256i high) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(low, high, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 8), _mm256_permute2x128_si256(low, high, 0x31));
}

// Into a store that keeps pairs one by one, the words of sixteen pairs
// from `index` on, from their groups and offsets.
QUILLET_SIXTEEN_PAIRS_TARGET inline void StoreSixteenWords(const ChromaStore::PairWords& words, std::uint32_t index,
                                                           __m256i low, __m256i high, const WideOffsetWords& raise,
                                                           const WideOffsetWords& lower,
                                                           const LayoutConstants& constants) {
  const __m256i chroma_words = LoadBoth(constants.chroma_words);
  StoreInOrder(words.chroma + index, _mm256_shuffle_epi8(low, chroma_words), _mm256_shuffle_epi8(high, chroma_words));
  StoreInOrder(words.raise + index, raise.low, raise.high);
  StoreInOrder(words.lower + index, lower.low, lower.high);
}

// The words of pairs 0 to 3 and of 8 to 11 from `from` on.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i HalvesOfWords(const std::uint32_t* from) {
  return LoadHalves(reinterpret_cast<const std::uint8_t*>(from), reinterpret_cast<const std::uint8_t*>(from + 8));
}

// The words of sixteen pairs from `index` on, as WideOffsetWords lays them
// out, of a store that keeps pairs one by one; false where one of them
// needs the formula.
QUILLET_SIXTEEN_PAIRS_TARGET inline bool LoadSixteenWords(const ChromaStore::PairWords& words, std::uint32_t index,
                                                          WideOffsetWords& raise, WideOffsetWords& lower) {
  const std::uint32_t at = index;
  const __m256i chroma = _mm256_or_si256(HalvesOfWords(words.chroma + at), HalvesOfWords(words.chroma + at + 4));
  if (!_mm256_testz_si256(chroma, _mm256_set1_epi32(0x00FF0000))) return false;
  raise = {HalvesOfWords(words.raise + at), HalvesOfWords(words.raise + at + 4)};
  lower = {HalvesOfWords(words.lower + at), HalvesOfWords(words.lower + at + 4)};
  return true;
}

}  // namespace

bool ProcessorLaysOutSixteenPairs() { return __builtin_cpu_supports("avx2"); }

QUILLET_SIXTEEN_PAIRS_TARGET std::size_t LayOutSixteenEvenPairs(const std::uint8_t* groups, std::size_t pairs,
                                                                std::uint8_t* to, std::uint32_t first_index,
                                                                ChromaPair& last, ChromaStore& store) {
  // Rows kept as runs go eight at a time: what costs there is storing
  // the runs.
  if (!store.kept_one_by_one()) return LayOutEvenPairs(groups, pairs, to, first_index, last, store);
  const ChromaStore::PairWords words = store.one_by_one();
  const LayoutConstants& constants = ConstantsInMemory();
  // The chroma of the pair before in the top lane of the high half, and
  // its offsets in the top lanes of the high halves, unless it needs the
  // formula: after sixteen laid out, their last group and words as they
  // are.
  __m256i before = _mm256_set1_epi32(last.u << 8 | last.v << 16);
  bool before_by_formula = last.by_formula;
  WideOffsetWords raise_before = Broadcast(last.raise), lower_before = Broadcast(last.lower);
  std::size_t laid = 0;
  while (laid + 16 <= pairs) {
    const std::uint8_t* const sixteen = groups + 4 * laid;
    const __m256i low = LoadHalves(sixteen, sixteen + 32), high = LoadHalves(sixteen + 16, sixteen + 48);
    // Screens repeat their chroma: sixteen pairs like the one before take
    // its offsets. The pair before pair 8 is pair 7, atop the low half of
    // `high`.
    const __m256i before_low = _mm256_permute2x128_si256(before, high, 0x21);
    const __m256i changes = _mm256_or_si256(_mm256_xor_si256(low, _mm256_alignr_epi8(low, before_low, 12)),
                                            _mm256_xor_si256(high, _mm256_alignr_epi8(high, low, 12)));
    const bool same = _mm256_testz_si256(changes, Load(constants.chroma_bytes));
    WideOffsetWords raise, lower;
    if (same) {
      // The offsets of the pair before in every lane.
      const __m256i top = Load(constants.top_lane);
      raise.low = raise.high = _mm256_permutevar8x32_epi32(raise_before.high, top);
      lower.low = lower.high = _mm256_permutevar8x32_epi32(lower_before.high, top);
    }
    if (same ? before_by_formula : !OffsetsOf(low, high, raise, lower, constants)) {
      // One of these needs the formula: eight at a time take what they can.
      ChromaPair pair_before = PairBefore(groups, laid, last);
      const std::size_t eight = LayOutEvenPairs(sixteen, 16, to + 6 * laid, first_index + static_cast<std::uint32_t>(laid),
                                                pair_before, store);
      laid += eight;
      if (eight < 16) {
        last = pair_before;
        return laid;
      }
      before = _mm256_set1_epi32(pair_before.u << 8 | pair_before.v << 16);
      before_by_formula = pair_before.by_formula;
      raise_before = Broadcast(pair_before.raise);
      lower_before = Broadcast(pair_before.lower);
      continue;
    }
    StorePixels(to + 6 * laid, low, _mm256_alignr_epi8(high, low, 8), high, &WideLayoutPicks::even_lumas, raise, lower);
    StoreSixteenWords(words, first_index + static_cast<std::uint32_t>(laid), low, high, raise, lower, constants);
    // Pair 15 is the top lane of the high halves.
    before = high;
    before_by_formula = false;
    raise_before = raise;
    lower_before = lower;
    laid += 16;
  }
  // Fewer than sixteen are left.
  ChromaPair pair_before = PairBefore(groups, laid, last);
  laid += LayOutEvenPairs(groups + 4 * laid, pairs - laid, to + 6 * laid, first_index + static_cast<std::uint32_t>(laid),
                          pair_before, store);
  last = pair_before;
  return laid;
}

QUILLET_SIXTEEN_PAIRS_TARGET std::size_t LayOutSixteenOddPairs(const std::uint8_t* lumas, std::size_t pairs,
                                                               std::uint8_t* to, std::uint32_t first_index,
                                                               ChromaStore& store) {
  if (!store.kept_one_by_one()) return LayOutOddPairs(lumas, pairs, to, first_index, store);
  // Pairs no even row reached go one at a time.
  pairs = std::min<std::size_t>(pairs, store.reached() - std::min(store.reached(), first_index));
  const ChromaStore::PairWords words = store.one_by_one();
  std::size_t laid = 0;
  while (laid + 16 <= pairs) {
    const auto index = first_index + static_cast<std::uint32_t>(laid);
    WideOffsetWords raise, lower;
    if (!LoadSixteenWords(words, index, raise, lower)) {
      // Pairs that need the formula.
      laid += LayOutOddPairs(lumas + 2 * laid, 16, to + 6 * laid, index, store);
      continue;
    }
    const __m256i thirty_two = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lumas + 2 * laid));
    StorePixels(to + 6 * laid, thirty_two, thirty_two, thirty_two, &WideLayoutPicks::odd_lumas, raise, lower);
    laid += 16;
  }
  return laid + LayOutOddPairs(lumas + 2 * laid, pairs - laid, to + 6 * laid,
                               first_index + static_cast<std::uint32_t>(laid), store);
}

#else

bool ProcessorLaysOutSixteenPairs() { return false; }

// Elsewhere the scalar writer lays out every pair.
std::size_t LayOutSixteenEvenPairs(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint32_t, ChromaPair&,
                                   ChromaStore&) {
  return 0;
}
std::size_t LayOutSixteenOddPairs(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint32_t, ChromaStore&) {
  return 0;
}

#endif

}  // namespace quillet
