#include "conversion/pixels/chroma_eight_pairs.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_LAYS_OUT_EIGHT_PAIRS 1
#include <immintrin.h>
#endif

#include <array>
#include <bit>

namespace quillet {

#if QUILLET_LAYS_OUT_EIGHT_PAIRS

namespace {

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

// Shuffles that lay out the 48 pixel bytes of eight pairs as three times
// 16. Part `part` takes its lumas from the groups of pairs kFirstPair on,
// and its offsets from the offsets of all eight, kept byte by byte: first
// bytes then middle bytes in one register, third bytes in another. A
// byte with its high bit set makes a shuffle give 0.
struct LayoutPicks {
  std::array<std::uint8_t, 16> luma;
  std::array<std::uint8_t, 16> first_middle;
  std::array<std::uint8_t, 16> third;
};
constexpr std::array<unsigned, 3> kFirstPair = {0, 2, 4};
constexpr std::array<LayoutPicks, 3> kLayout = [] {
  std::array<LayoutPicks, 3> picks{};
  for (unsigned part = 0; part < 3; ++part) {
    for (unsigned at = 0; at < 16; ++at) {
      const unsigned byte = 16 * part + at;
      const unsigned pixel = byte / 3, channel = byte % 3, pair = pixel / 2;
      picks[part].luma[at] = static_cast<std::uint8_t>(4 * (pair - kFirstPair[part]) + 3 * (pixel % 2));
      picks[part].first_middle[at] = static_cast<std::uint8_t>(channel < 2 ? 8 * channel + pair : 0x80);
      picks[part].third[at] = static_cast<std::uint8_t>(channel == 2 ? pair : 0x80);
    }
  }
  return picks;
}();

// Shuffles that gather the offsets of four pairs, half `half` of the
// eight, into the words ChromaPair holds: bytes 0 to 2 of each.
constexpr std::array<std::array<std::uint8_t, 16>, 2> kFirstMiddleWords = [] {
  std::array<std::array<std::uint8_t, 16>, 2> picks{};
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned at = 0; at < 16; ++at) {
      const unsigned pair = 4 * half + at / 4, byte = at % 4;
      picks[half][at] = static_cast<std::uint8_t>(byte < 2 ? 8 * byte + pair : 0x80);
    }
  }
  return picks;
}();
constexpr std::array<std::array<std::uint8_t, 16>, 2> kThirdWords = [] {
  std::array<std::array<std::uint8_t, 16>, 2> picks{};
  for (unsigned half = 0; half < 2; ++half) {
    for (unsigned at = 0; at < 16; ++at) picks[half][at] = static_cast<std::uint8_t>(at % 4 == 2 ? 4 * half + at / 4 : 0x80);
  }
  return picks;
}();

#define QUILLET_EIGHT_PAIRS_TARGET __attribute__((target("sse4.1")))

QUILLET_EIGHT_PAIRS_TARGET inline __m128i Picks(const std::array<std::uint8_t, 16>& picks) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(picks.data()));
}

// A byte of four groups as 32-bit lanes, less 128.
QUILLET_EIGHT_PAIRS_TARGET inline __m128i Difference(__m128i groups, int byte) {
  const __m128i picks = _mm_setr_epi8(static_cast<char>(byte), -1, -1, -1, static_cast<char>(byte + 4), -1, -1, -1,
                                      static_cast<char>(byte + 8), -1, -1, -1, static_cast<char>(byte + 12), -1, -1, -1);
  return _mm_sub_epi32(_mm_shuffle_epi8(groups, picks), _mm_set1_epi32(128));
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

// The offsets of eight pairs, byte by byte, as amounts to add and to take
// away with saturation (see ChromaPair::raise).
struct EightOffsets {
  __m128i raise_first_middle;
  __m128i raise_third;
  __m128i lower_first_middle;
  __m128i lower_third;
};

// 16 bytes of pixels, part `part` of eight pairs' 48.
QUILLET_EIGHT_PAIRS_TARGET inline void StorePart(std::uint8_t* to, __m128i groups, const EightOffsets& offsets,
                                                 const LayoutPicks& picks) {
  const __m128i first_middle = Picks(picks.first_middle), third = Picks(picks.third);
  const __m128i raise = _mm_or_si128(_mm_shuffle_epi8(offsets.raise_first_middle, first_middle),
                                     _mm_shuffle_epi8(offsets.raise_third, third));
  const __m128i lower = _mm_or_si128(_mm_shuffle_epi8(offsets.lower_first_middle, first_middle),
                                     _mm_shuffle_epi8(offsets.lower_third, third));
  const __m128i lumas = _mm_shuffle_epi8(groups, Picks(picks.luma));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_subs_epu8(_mm_adds_epu8(lumas, raise), lower));
}

// Offset words of four pairs, half `half` of eight, into `words`.
QUILLET_EIGHT_PAIRS_TARGET inline void StoreWords(std::uint32_t* words, __m128i first_middle, __m128i third,
                                                  unsigned half) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words),
                   _mm_or_si128(_mm_shuffle_epi8(first_middle, Picks(kFirstMiddleWords[half])),
                                _mm_shuffle_epi8(third, Picks(kThirdWords[half]))));
}

// The pairs of `eight` that `starts` marks, into `store`.
QUILLET_EIGHT_PAIRS_TARGET void StoreStarts(const std::uint8_t* eight, const EightOffsets& offsets, unsigned starts,
                                            std::uint32_t first_index, ChromaStore& store) {
  alignas(16) std::array<std::uint32_t, 8> raise;
  alignas(16) std::array<std::uint32_t, 8> lower;
  for (unsigned half = 0; half < 2; ++half) {
    StoreWords(raise.data() + 4 * half, offsets.raise_first_middle, offsets.raise_third, half);
    StoreWords(lower.data() + 4 * half, offsets.lower_first_middle, offsets.lower_third, half);
  }
  for (; starts != 0; starts &= starts - 1) {
    const int pair = std::countr_zero(starts);
    ChromaPair chroma;
    chroma.u = eight[4 * pair + 1];
    chroma.v = eight[4 * pair + 2];
    chroma.raise = raise[pair];
    chroma.lower = lower[pair];
    store.Store(first_index + static_cast<std::uint32_t>(pair), chroma);
  }
}

}  // namespace

bool ProcessorLaysOutEightPairs() { return __builtin_cpu_supports("sse4.1"); }

QUILLET_EIGHT_PAIRS_TARGET std::size_t LayOutEvenPairs(const std::uint8_t* groups, std::size_t pairs,
                                                       std::uint8_t* to, std::uint32_t first_index,
                                                       ChromaPair& last, ChromaStore& store) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i chroma_bytes = _mm_set1_epi32(0x00FFFF00);
  // The U and V of the pair before, in the top lane.
  __m128i before = _mm_set1_epi32(last.u << 8 | last.v << 16);
  std::size_t laid = 0;
  for (; laid + 8 <= pairs; laid += 8) {
    const std::uint8_t* eight = groups + 4 * laid;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight + 16));
    const __m128i blue_low = Difference(low, 1), blue_high = Difference(high, 1);
    const __m128i red_low = Difference(low, 2), red_high = Difference(high, 2);
    __m128i whole_low, whole_high;
    const __m128i middle = _mm_packs_epi32(MiddleOffsets(blue_low, red_low, whole_low),
                                           MiddleOffsets(blue_high, red_high, whole_high));
    if (_mm_movemask_epi8(_mm_or_si128(whole_low, whole_high)) != 0) break;

    // Eight pairs' offsets in 16-bit lanes, then as bytes.
    const __m128i blue = _mm_packs_epi32(blue_low, blue_high), red = _mm_packs_epi32(red_low, red_high);
    const __m128i first = _mm_add_epi16(red, _mm_mulhi_epi16(red, _mm_set1_epi16(kFirstFraction)));
    const __m128i third = _mm_add_epi16(_mm_add_epi16(blue, blue), _mm_mulhi_epi16(blue, _mm_set1_epi16(kThirdFraction)));
    const EightOffsets offsets = {
        _mm_packus_epi16(first, middle),
        _mm_packus_epi16(third, zero),
        _mm_packus_epi16(_mm_sub_epi16(zero, first), _mm_sub_epi16(zero, middle)),
        _mm_packus_epi16(_mm_sub_epi16(zero, third), zero),
    };
    std::uint8_t* pixels = to + 6 * laid;
    StorePart(pixels, low, offsets, kLayout[0]);
    StorePart(pixels + 16, _mm_alignr_epi8(high, low, 8), offsets, kLayout[1]);
    StorePart(pixels + 32, high, offsets, kLayout[2]);

    // Screens repeat their chroma: only a pair unlike the one before
    // starts a run of the store.
    const __m128i chroma_low = _mm_and_si128(low, chroma_bytes), chroma_high = _mm_and_si128(high, chroma_bytes);
    const int same_low = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(chroma_low, _mm_alignr_epi8(chroma_low, before, 12))));
    const int same_high =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(chroma_high, _mm_alignr_epi8(chroma_high, chroma_low, 12))));
    before = chroma_high;
    const unsigned starts = ~static_cast<unsigned>(same_low | same_high << 4) & 0xFF;
    if (starts != 0) StoreStarts(eight, offsets, starts, first_index + static_cast<std::uint32_t>(laid), store);
  }
  if (laid != 0) last = ChromaPair::Of(groups[4 * laid - 3], groups[4 * laid - 2]);
  return laid;
}

#else

bool ProcessorLaysOutEightPairs() { return false; }

// Elsewhere the scalar writer lays out every pair.
std::size_t LayOutEvenPairs(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint32_t, ChromaPair&,
                            ChromaStore&) {
  return 0;
}

#endif

}  // namespace quillet
