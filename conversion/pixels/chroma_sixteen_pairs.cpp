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

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i LoadBoth(const WidePicks& picks) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks.data()));
}

QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i LoadHalves(const std::uint8_t* low, const std::uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Sixteen pairs' offsets are worked out from V and U less 128, 16 bits
// each in the pair's lane (V's in the low half), by multiplications of
// 16-bit halves: each does the work of two of 32 bits.
//
// The first byte's offset, floor(1.402 d) of V's d, is d plus the high
// half of d kFirstFraction; the third's, floor(1.772 d) of U's, is d plus
// floor(0.772 d), the high half of 2 d kHalfThirdFraction.
constexpr std::int16_t kHalfThirdFraction = 25297;  // 0.772 / 2
constexpr bool DoubledFractionGivesFloor(std::int16_t fraction, int thousandths) {
  for (int d = -128; d < 128; ++d) {
    if (d + ((2 * d * fraction) >> 16) != FloorOfThousandths(d, thousandths)) return false;
  }
  return true;
}
static_assert(DoubledFractionGivesFloor(kHalfThirdFraction, 1772));

// The middle byte's constant in millionths, -714136 V's d - 344136 U's,
// is two multiply-adds of the differences: each factor a multiple of 2^16
// and a rest within 16 bits.
constexpr std::int16_t kRedMillionthsHigh = -11, kRedMillionthsLow = 6760;
constexpr std::int16_t kBlueMillionthsHigh = -5, kBlueMillionthsLow = -16456;
static_assert(kRedMillionthsHigh * 65536 + kRedMillionthsLow == -714'136 &&
              kBlueMillionthsHigh * 65536 + kBlueMillionthsLow == -344'136);
// Raised by kMiddleRaise, times kPerMillion, bits 32 to 63 of the product
// are the floor of the constant raised by kMiddleRaise / 10^6, shifted up
// by 17 bits, and below those 17 bits zeros where the constant is a whole
// number. Less that raise, shifted up, the pairs whose constant is whole
// but not zero are those whose lowest bit set is among the upper 15.
constexpr int kFloorShift = kPerMillionShift - 32;
constexpr std::int32_t kRaiseOfFloors = kMiddleRaise / 1'000'000 << kFloorShift;
constexpr std::uint32_t kWholeBits = ~((std::uint32_t{1} << kFloorShift) - 1);

// The middle byte's offset of a pair from its differences as the lanes
// below work it out; false where the constant is whole but not zero.
constexpr bool MiddleOffsetInLanes(int red, int blue, int& offset) {
  const std::int32_t raised = (kRedMillionthsHigh * red + kBlueMillionthsHigh * blue) * 65536 +
                              (kRedMillionthsLow * red + kBlueMillionthsLow * blue) + kMiddleRaise;
  const auto high = static_cast<std::uint32_t>(std::uint64_t{static_cast<std::uint32_t>(raised)} * kPerMillion >> 32);
  const std::int32_t above = static_cast<std::int32_t>(high) - kRaiseOfFloors;
  offset = above >> kFloorShift;
  return (static_cast<std::uint32_t>(above & -above) & kWholeBits) == 0;
}

// MiddleOffsetInLanes gives the floor that ChromaPair::Of divides out, and
// tells the whole constants apart, for every chroma.
constexpr bool MiddleOffsetsInLanesAreExact() {
  for (int red = -128; red < 128; ++red) {
    for (int blue = -128; blue < 128; ++blue) {
      const int millionths = -714'136 * red - 344'136 * blue;
      const bool whole = millionths != 0 && millionths % 1'000'000 == 0;
      const int floor = (millionths + kMiddleRaise) / 1'000'000 - kMiddleRaise / 1'000'000;
      int offset = 0;
      if (MiddleOffsetInLanes(red, blue, offset) == whole || (!whole && offset != floor)) return false;
    }
  }
  return true;
}
static_assert(MiddleOffsetsInLanesAreExact());

// A 32-bit constant in every lane.
using Lanes = std::array<std::uint32_t, 8>;

constexpr Lanes EveryLane(std::int64_t value) {
  Lanes lanes{};
  lanes.fill(static_cast<std::uint32_t>(value));
  return lanes;
}

// Two 16-bit constants as the low and high halves of a lane.
constexpr std::int64_t Halves(std::int16_t low, std::int16_t high) {
  return static_cast<std::uint16_t>(low) | std::int64_t{static_cast<std::uint16_t>(high)} << 16;
}

// The constants of the layout, from memory: each instruction that needs
// one reads it there. Short of vector registers in the loop, the compiler
// would otherwise rebuild each one on every sixteen pairs from an
// immediate, three instructions apiece.
struct alignas(32) LayoutConstants {
  // Shuffles that take V and U of each group into the halves of its lane,
  // and its chroma word as ChromaStore keeps it into the low half.
  WidePicks red_blue;
  WidePicks chroma_words;
  Lanes chroma_bytes;  // of a group
  Lanes one_twenty_eight;
  Lanes once_and_twice;
  Lanes outer_fractions;
  Lanes millionths_high;
  Lanes millionths_low;
  Lanes middle_raise;
  Lanes per_million;
  Lanes raise_of_floors;
  Lanes whole_bits;
  Lanes top_lane;
};
constexpr LayoutConstants kConstants = [] {
  LayoutConstants constants{};
  for (std::size_t at = 0; at < 32; ++at) {
    const std::size_t group = at % 16 / 4 * 4, byte = at % 4;
    constants.red_blue[at] = static_cast<std::uint8_t>(byte == 0 ? group + 2 : byte == 2 ? group + 1 : 0x80);
    constants.chroma_words[at] = static_cast<std::uint8_t>(byte < 2 ? group + 1 + byte : 0x80);
  }
  constants.chroma_bytes = EveryLane(0x00FFFF00);
  constants.one_twenty_eight = EveryLane(Halves(128, 128));
  constants.once_and_twice = EveryLane(Halves(1, 2));
  constants.outer_fractions = EveryLane(Halves(kFirstFraction, kHalfThirdFraction));
  constants.millionths_high = EveryLane(Halves(kRedMillionthsHigh, kBlueMillionthsHigh));
  constants.millionths_low = EveryLane(Halves(kRedMillionthsLow, kBlueMillionthsLow));
  constants.middle_raise = EveryLane(kMiddleRaise);
  constants.per_million = EveryLane(kPerMillion);
  constants.raise_of_floors = EveryLane(kRaiseOfFloors);
  constants.whole_bits = EveryLane(kWholeBits);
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

// The differences of V and U from 128 of four groups in each half.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i Differences(__m256i groups, const LayoutConstants& constants) {
  return _mm256_sub_epi16(_mm256_shuffle_epi8(groups, LoadBoth(constants.red_blue)),
                          Load(constants.one_twenty_eight));
}

// The first byte's offsets in the low halves, the third's in the high.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i OuterOffsets(__m256i differences, const LayoutConstants& constants) {
  const __m256i doubled = _mm256_mullo_epi16(differences, Load(constants.once_and_twice));
  return _mm256_add_epi16(differences, _mm256_mulhi_epi16(doubled, Load(constants.outer_fractions)));
}

// The middle byte's offsets, as MiddleOffsetInLanes works them out; in
// `lowest` the lowest bit set of what it tests.
QUILLET_SIXTEEN_PAIRS_TARGET inline __m256i MiddleOffsets(__m256i differences, __m256i& lowest,
                                                          const LayoutConstants& constants) {
  const __m256i high = _mm256_slli_epi32(_mm256_madd_epi16(differences, Load(constants.millionths_high)), 16);
  const __m256i raised = _mm256_add_epi32(_mm256_add_epi32(high, _mm256_madd_epi16(differences,
                                                                                  Load(constants.millionths_low))),
                                          Load(constants.middle_raise));
  // Lanes 0 and 2, then 1 and 3, each product in 64 bits: their bits 32
  // to 63 into one register.
  const __m256i per_million = Load(constants.per_million);
  const __m256i even = _mm256_mul_epu32(raised, per_million);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(raised, 32), per_million);
  const __m256i above = _mm256_sub_epi32(_mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA),
                                         Load(constants.raise_of_floors));
  lowest = _mm256_and_si256(above, _mm256_sub_epi32(_mm256_setzero_si256(), above));
  return _mm256_srai_epi32(above, kFloorShift);
}

// The offsets of sixteen pairs from their groups (Y, U, V, Y), halves as
// WideOffsetWords lays them out; false where one needs the formula.
QUILLET_SIXTEEN_PAIRS_TARGET inline bool OffsetsOf(__m256i low, __m256i high, WideOffsetWords& raise,
                                                   WideOffsetWords& lower, const LayoutConstants& constants) {
  const __m256i differences_low = Differences(low, constants), differences_high = Differences(high, constants);
  __m256i lowest_low, lowest_high;
  const __m256i middle_low = MiddleOffsets(differences_low, lowest_low, constants);
  const __m256i middle_high = MiddleOffsets(differences_high, lowest_high, constants);
  if (!_mm256_testz_si256(_mm256_or_si256(lowest_low, lowest_high), Load(constants.whole_bits))) return false;
  const __m256i outer_low = OuterOffsets(differences_low, constants);
  const __m256i outer_high = OuterOffsets(differences_high, constants);
  // Eight pairs' offsets in each half: the outer bytes' side by side, the
  // middle's in 16 bits, the byte above it 0; interleaved, they are the
  // words of pairs 0 to 3 and of 4 to 7.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i middle = _mm256_packs_epi32(middle_low, middle_high);
  const __m256i middle_raise = _mm256_max_epi16(middle, zero);
  const __m256i outer_raise = _mm256_packus_epi16(outer_low, outer_high);
  const __m256i middle_lower = _mm256_sub_epi16(middle_raise, middle);
  const __m256i outer_lower =
      _mm256_packus_epi16(_mm256_sub_epi16(zero, outer_low), _mm256_sub_epi16(zero, outer_high));
  raise = {_mm256_unpacklo_epi8(outer_raise, middle_raise), _mm256_unpackhi_epi8(outer_raise, middle_raise)};
  lower = {_mm256_unpacklo_epi8(outer_lower, middle_lower), _mm256_unpackhi_epi8(outer_lower, middle_lower)};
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
QUILLET_SIXTEEN_PAIRS_TARGET inline void StoreSixteenWords(const ChromaStore::PairWords& words, std::size_t index,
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
  // The words of the row's pairs from the first laid out here on.
  const ChromaStore::PairWords all_words = store.one_by_one();
  const ChromaStore::PairWords words = {all_words.chroma + first_index, all_words.raise + first_index,
                                        all_words.lower + first_index};
  const LayoutConstants& constants = ConstantsInMemory();
  // The chroma of the pair before in the top lane of the high half, and
  // its offsets in the top lane of theirs, unless it needs the formula:
  // after sixteen laid out, their last group and words as they are.
  __m256i before = _mm256_set1_epi32(last.u << 8 | last.v << 16);
  bool before_by_formula = last.by_formula;
  __m256i raise_before = _mm256_set1_epi32(static_cast<int>(last.raise));
  __m256i lower_before = _mm256_set1_epi32(static_cast<int>(last.lower));
  std::size_t laid = 0;
  while (laid + 16 <= pairs) {
    // Sixteen at a time until some need the formula: with no call in this
    // loop, the compiler keeps what it needs in registers that a call
    // would not keep.
    bool by_formula = false;
    for (; laid + 16 <= pairs; laid += 16) {
      const std::uint8_t* const sixteen = groups + 4 * laid;
      const __m256i low = LoadHalves(sixteen, sixteen + 32), high = LoadHalves(sixteen + 16, sixteen + 48);
      // Screens repeat their chroma: sixteen pairs like the one before
      // take its offsets. The pair before pair 8 is pair 7, atop the low
      // half of `high`.
      const __m256i before_low = _mm256_permute2x128_si256(before, high, 0x21);
      const __m256i changes = _mm256_or_si256(_mm256_xor_si256(low, _mm256_alignr_epi8(low, before_low, 12)),
                                              _mm256_xor_si256(high, _mm256_alignr_epi8(high, low, 12)));
      const bool same = _mm256_testz_si256(changes, Load(constants.chroma_bytes));
      WideOffsetWords raise, lower;
      if (same) {
        // The offsets of the pair before in every lane.
        const __m256i top = Load(constants.top_lane);
        raise.low = raise.high = _mm256_permutevar8x32_epi32(raise_before, top);
        lower.low = lower.high = _mm256_permutevar8x32_epi32(lower_before, top);
      }
      if (same ? before_by_formula : !OffsetsOf(low, high, raise, lower, constants)) {
        by_formula = true;
        break;
      }
      StorePixels(to + 6 * laid, low, _mm256_alignr_epi8(high, low, 8), high, &WideLayoutPicks::even_lumas, raise,
                  lower);
      StoreSixteenWords(words, laid, low, high, raise, lower, constants);
      // Pair 15 is the top lane of the high halves.
      before = high;
      before_by_formula = false;
      raise_before = raise.high;
      lower_before = lower.high;
    }
    if (!by_formula) break;
    // One of these needs the formula: eight at a time take what they can.
    ChromaPair pair_before = PairBefore(groups, laid, last);
    const std::size_t eight = LayOutEvenPairs(groups + 4 * laid, 16, to + 6 * laid,
                                              first_index + static_cast<std::uint32_t>(laid), pair_before, store);
    laid += eight;
    if (eight < 16) {
      last = pair_before;
      return laid;
    }
    before = _mm256_set1_epi32(pair_before.u << 8 | pair_before.v << 16);
    before_by_formula = pair_before.by_formula;
    raise_before = _mm256_set1_epi32(static_cast<int>(pair_before.raise));
    lower_before = _mm256_set1_epi32(static_cast<int>(pair_before.lower));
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
