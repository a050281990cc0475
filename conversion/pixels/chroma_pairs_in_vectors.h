// Column pairs of a Chroma420 page eight at a time on processors that have
// SSE4.1 (all but the earliest x86-64 ones), sixteen at a time on those
// that have AVX2. In an even row the pairs' offsets are worked out side by
// side; in an odd row they come from the store's runs; either way the
// pixels are laid out by byte shuffles and saturating additions. Pairs
// that need the double-precision formula get its bytes (chroma_pair.h),
// which stays the definition of every byte.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLET_LAYS_OUT_PAIRS_IN_VECTORS 1
#endif

#include <cstddef>
#include <cstdint>

#include "conversion/pixels/chroma_pair.h"
#include "conversion/pixels/chroma_store.h"

namespace quillet {

// How many column pairs the writer lays out at once; each way gives the
// same bytes.
enum class PairsAtATime { One, Eight, Sixteen };

// Whether this processor and build can use LayOutEvenPairs and
// LayOutOddPairs; LayOutSixteenEvenPairs and LayOutSixteenOddPairs.
bool ProcessorLaysOutEightPairs();
bool ProcessorLaysOutSixteenPairs();

// The most this processor and build lay out at once.
inline PairsAtATime PairsAtATimeOfProcessor() {
  if (ProcessorLaysOutSixteenPairs()) return PairsAtATime::Sixteen;
  return ProcessorLaysOutEightPairs() ? PairsAtATime::Eight : PairsAtATime::One;
}

// Lays out column pairs of an even row, eight at a time: `groups` holds
// `pairs` groups of four bytes (Y, U, V, then the odd column's Y), and
// `to` gets six pixel bytes for each group laid out. The first group is
// pair `first_index` of its row, never the row's first (which the store
// takes whatever came before it), and `last` is the pair before it; each
// pair whose chroma differs from the one before goes into `store`. Stops
// before fewer than eight groups, or before eight of which one needs the
// formula. Returns the groups laid out; `last` is then the last of them.
std::size_t LayOutEvenPairs(const std::uint8_t* groups, std::size_t pairs, std::uint8_t* to,
                            std::uint32_t first_index, ChromaPair& last, ChromaStore& store);
// As LayOutEvenPairs, sixteen at a time where none of them needs the
// formula, eight at a time elsewhere.
std::size_t LayOutSixteenEvenPairs(const std::uint8_t* groups, std::size_t pairs, std::uint8_t* to,
                                   std::uint32_t first_index, ChromaPair& last, ChromaStore& store);

// Lays out column pairs of an odd row, eight at a time: `lumas` holds
// 2 x `pairs` lumas, from pair `first_index` of the row on, and `to` gets
// six pixel bytes for each pair laid out, with the chroma `store` holds
// for it. Stops before fewer than eight pairs. Returns the pairs laid out.
std::size_t LayOutOddPairs(const std::uint8_t* lumas, std::size_t pairs, std::uint8_t* to, std::uint32_t first_index,
                           ChromaStore& store);
// As LayOutOddPairs, sixteen at a time where one run holds them all or
// each is a run of its own and none needs the formula, eight at a time
// elsewhere.
std::size_t LayOutSixteenOddPairs(const std::uint8_t* lumas, std::size_t pairs, std::uint8_t* to,
                                  std::uint32_t first_index, ChromaStore& store);

}  // namespace quillet
