#include "conversion/pixels/chroma_pairs_in_vectors.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#if QUILLET_LAYS_OUT_PAIRS_IN_VECTORS
#include "conversion/pixels/chroma_pair_lanes.h"
#endif

namespace quillet {

#if QUILLET_LAYS_OUT_PAIRS_IN_VECTORS

namespace {

using namespace chroma_lanes;

// The pixels of eight pairs of an odd row, from their sixteen lumas.
QUILLET_EIGHT_PAIRS_TARGET inline void LayOutEight(const std::uint8_t* lumas, std::uint8_t* to, const OffsetWords& raise,
                                                   const OffsetWords& lower) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lumas));
  StorePixels(to, sixteen, sixteen, sixteen, &LayoutPicks::odd_lumas, raise, lower);
}

// The offset words of the eight pairs of an odd row from `index` on, run
// by run from the one Load gave (`first`, up to `run_end`): each run's
// words in the lanes from its first pair on. Returns the pairs whose run
// needs the formula, one bit each, with their runs' pairs in `exact`.
QUILLET_EIGHT_PAIRS_TARGET unsigned GatherWords(std::uint32_t index, const ChromaPair& first, std::uint64_t run_end,
                                                ChromaStore& store, OffsetWords& raise, OffsetWords& lower,
                                                std::array<ChromaPair, 8>& exact) {
  const __m128i lanes_low = _mm_setr_epi32(0, 1, 2, 3), lanes_high = _mm_setr_epi32(4, 5, 6, 7);
  raise = {_mm_set1_epi32(static_cast<int>(first.raise)), _mm_set1_epi32(static_cast<int>(first.raise))};
  lower = {_mm_set1_epi32(static_cast<int>(first.lower)), _mm_set1_epi32(static_cast<int>(first.lower))};
  unsigned exact_pairs = 0;
  const ChromaPair* run = &first;
  for (unsigned pair = 0;;) {
    const auto end = static_cast<unsigned>(std::min<std::uint64_t>(8, run_end - index));
    if (run->by_formula) {
      exact_pairs |= (1u << end) - (1u << pair);
      for (unsigned at = pair; at < end; ++at) exact[at] = *run;
    }
    if (end == 8) break;
    pair = end;
    // The run Load gives lasts until the next Load.
    run = &store.Load(index + pair, run_end);
    const __m128i from = _mm_set1_epi32(static_cast<int>(pair) - 1);
    const __m128i take_low = _mm_cmpgt_epi32(lanes_low, from), take_high = _mm_cmpgt_epi32(lanes_high, from);
    const __m128i run_raise = _mm_set1_epi32(static_cast<int>(run->raise));
    const __m128i run_lower = _mm_set1_epi32(static_cast<int>(run->lower));
    raise = {_mm_blendv_epi8(raise.low, run_raise, take_low), _mm_blendv_epi8(raise.high, run_raise, take_high)};
    lower = {_mm_blendv_epi8(lower.low, run_lower, take_low), _mm_blendv_epi8(lower.high, run_lower, take_high)};
  }
  return exact_pairs;
}

// Puts the pixels of the pairs `pairs` marks over those laid out, by the
// formula.
inline void PutExactPairs(const std::uint8_t* lumas, std::uint8_t* to, unsigned pairs,
                          const std::array<ChromaPair, 8>& exact) {
  for (; pairs != 0; pairs &= pairs - 1) {
    const int pair = std::countr_zero(pairs);
    for (int pixel = 2 * pair; pixel < 2 * pair + 2; ++pixel) {
      const std::array<std::uint8_t, 3> bytes = ChromaPixel(lumas[pixel], exact[pair]);
      std::memcpy(to + 3 * pixel, bytes.data(), 3);
    }
  }
}

// The offset words of the eight pairs from `index` on of a store that
// keeps them one by one. Returns the pairs that need the formula, one bit
// each, with the pairs in `exact`.
QUILLET_EIGHT_PAIRS_TARGET inline unsigned LoadEightWords(const ChromaStore::PairWords& words, std::uint32_t index,
                                                          ChromaStore& store, OffsetWords& raise, OffsetWords& lower,
                                                          std::array<ChromaPair, 8>& exact) {
  const auto load = [index](const std::uint32_t* from, unsigned at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + index + at));
  };
  raise = {load(words.raise, 0), load(words.raise, 4)};
  lower = {load(words.lower, 0), load(words.lower, 4)};
  if (_mm_testz_si128(_mm_or_si128(load(words.chroma, 0), load(words.chroma, 4)), _mm_set1_epi32(0x00FF0000))) {
    return 0;
  }
  unsigned exact_pairs = 0;
  for (unsigned pair = 0; pair < 8; ++pair) {
    if ((words.chroma[index + pair] >> 16) == 0) continue;
    exact_pairs |= 1u << pair;
    std::uint64_t run_end;
    exact[pair] = store.Load(index + pair, run_end);
  }
  return exact_pairs;
}

}  // namespace

bool ProcessorLaysOutEightPairs() { return __builtin_cpu_supports("sse4.1"); }

QUILLET_EIGHT_PAIRS_TARGET std::size_t LayOutEvenPairs(const std::uint8_t* groups, std::size_t pairs,
                                                       std::uint8_t* to, std::uint32_t first_index,
                                                       ChromaPair& last, ChromaStore& store) {
  const __m128i chroma_bytes = _mm_set1_epi32(0x00FFFF00);
  // The U and V of the pair before, in the top lane, and its offsets in
  // every lane, unless it needs the formula.
  __m128i before = _mm_set1_epi32(last.u << 8 | last.v << 16);
  bool before_by_formula = last.by_formula;
  __m128i raise_before = _mm_set1_epi32(static_cast<int>(last.raise));
  __m128i lower_before = _mm_set1_epi32(static_cast<int>(last.lower));
  const ChromaStore::PairWords one_by_one = store.one_by_one();
  std::size_t laid = 0;
  for (; laid + 8 <= pairs; laid += 8) {
    const std::uint8_t* eight = groups + 4 * laid;
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight + 16));
    // Screens repeat their chroma: only a pair unlike the one before
    // starts a run of the store, and eight pairs like it take its offsets.
    const __m128i chroma_low = _mm_and_si128(low, chroma_bytes), chroma_high = _mm_and_si128(high, chroma_bytes);
    const int same_low = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(chroma_low, _mm_alignr_epi8(chroma_low, before, 12))));
    const int same_high =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(chroma_high, _mm_alignr_epi8(chroma_high, chroma_low, 12))));
    const unsigned starts = ~static_cast<unsigned>(same_low | same_high << 4) & 0xFF;
    OffsetWords raise, lower;
    if (starts == 0) {
      if (before_by_formula) break;
      raise = {raise_before, raise_before};
      lower = {lower_before, lower_before};
    } else if (!OffsetsOf(low, high, raise, lower)) {
      break;
    }
    StorePixels(to + 6 * laid, low, _mm_alignr_epi8(high, low, 8), high, &LayoutPicks::even_lumas, raise, lower);
    const auto index = first_index + static_cast<std::uint32_t>(laid);
    if (one_by_one.chroma != nullptr) {
      StoreEightWords(one_by_one, index, low, high, raise, lower);
    } else if (starts != 0) {
      StoreStarts(index, low, high, raise, lower, starts, store);
    }
    before = chroma_high;
    before_by_formula = false;
    raise_before = _mm_shuffle_epi32(raise.high, 0xFF);
    lower_before = _mm_shuffle_epi32(lower.high, 0xFF);
  }
  if (laid != 0) last = ChromaPair::Of(groups[4 * laid - 3], groups[4 * laid - 2]);
  return laid;
}

QUILLET_EIGHT_PAIRS_TARGET std::size_t LayOutOddPairs(const std::uint8_t* lumas, std::size_t pairs, std::uint8_t* to,
                                                      std::uint32_t first_index, ChromaStore& store) {
  const __m128i by_formula = _mm_set1_epi32(0x00FF0000);
  std::array<ChromaPair, 8> exact_pairs;
  // Pairs no even row reached go one at a time.
  if (store.kept_one_by_one()) pairs = std::min<std::size_t>(pairs, store.reached() - std::min(store.reached(), first_index));
  const ChromaStore::PairWords one_by_one = store.one_by_one();
  std::size_t laid = 0;
  for (; laid + 8 <= pairs; laid += 8) {
    const auto index = first_index + static_cast<std::uint32_t>(laid);
    OffsetWords raise, lower;
    if (one_by_one.chroma != nullptr) {
      // The store keeps every pair's words.
      const unsigned exact = LoadEightWords(one_by_one, index, store, raise, lower, exact_pairs);
      LayOutEight(lumas + 2 * laid, to + 6 * laid, raise, lower);
      PutExactPairs(lumas + 2 * laid, to + 6 * laid, exact, exact_pairs);
      continue;
    }
    std::uint64_t run_end;
    const ChromaPair& chroma = store.Load(index, run_end);
    if (run_end >= index + 8) {
      // One run holds all eight pairs.
      if (chroma.by_formula) {
        exact_pairs.fill(chroma);
        PutExactPairs(lumas + 2 * laid, to + 6 * laid, 0xFF, exact_pairs);
        continue;
      }
      raise = {_mm_set1_epi32(static_cast<int>(chroma.raise)), _mm_set1_epi32(static_cast<int>(chroma.raise))};
      lower = {_mm_set1_epi32(static_cast<int>(chroma.lower)), _mm_set1_epi32(static_cast<int>(chroma.lower))};
    } else if (const Run* runs = store.EightRunsAt(index)) {
      const RunWords low = WordsOfRuns(runs), high = WordsOfRuns(runs + 4);
      raise = {low.raise, high.raise};
      lower = {low.lower, high.lower};
      if (_mm_testz_si128(_mm_or_si128(low.chroma, high.chroma), by_formula)) {
        store.PassEightRuns();
      } else {
        const unsigned exact = GatherWords(index, chroma, run_end, store, raise, lower, exact_pairs);
        LayOutEight(lumas + 2 * laid, to + 6 * laid, raise, lower);
        PutExactPairs(lumas + 2 * laid, to + 6 * laid, exact, exact_pairs);
        continue;
      }
    } else {
      // Runs of several pairs, or eight runs of which one needs the
      // formula: pair by pair, run by run.
      const unsigned exact = GatherWords(index, chroma, run_end, store, raise, lower, exact_pairs);
      if (exact != 0) {
        LayOutEight(lumas + 2 * laid, to + 6 * laid, raise, lower);
        PutExactPairs(lumas + 2 * laid, to + 6 * laid, exact, exact_pairs);
        continue;
      }
    }
    LayOutEight(lumas + 2 * laid, to + 6 * laid, raise, lower);
  }
  return laid;
}

#else

bool ProcessorLaysOutEightPairs() { return false; }

// Elsewhere the scalar writer lays out every pair.
std::size_t LayOutEvenPairs(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint32_t, ChromaPair&,
                            ChromaStore&) {
  return 0;
}
std::size_t LayOutOddPairs(const std::uint8_t*, std::size_t, std::uint8_t*, std::uint32_t, ChromaStore&) { return 0; }

#endif

}  // namespace quillet
