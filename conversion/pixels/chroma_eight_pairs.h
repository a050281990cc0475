// Column pairs of a Chroma420 page eight at a time, in vector registers,
// on processors that have SSE4.1 (all but the earliest x86-64 ones). In an
// even row the pairs' offsets are worked out side by side; in an odd row
// they come from the store's runs; either way the sixteen pixels are laid
// out by byte shuffles and saturating additions. Pairs that need the
// double-precision formula get its bytes (chroma_pair.h), which stays the
// definition of every byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/pixels/chroma_pair.h"
#include "conversion/pixels/chroma_store.h"

namespace quillet {

// Whether this processor and build can use LayOutEvenPairs.
bool ProcessorLaysOutEightPairs();

// Lays out column pairs of an even row, eight at a time: `groups` holds
// `pairs` groups of four bytes (Y, U, V, then the odd column's Y), and
// `to` gets six pixel bytes for each group laid out. The first group is
// pair `first_index` of its row, never the row's first (which the store
// takes whatever came before it), and `last` is the pair before it; each
// pair whose chroma differs from the one before goes into `store`. Stops before fewer than eight groups, or before eight of
// which one needs the formula. Returns the groups laid out; `last` is then
// the last of them.
std::size_t LayOutEvenPairs(const std::uint8_t* groups, std::size_t pairs, std::uint8_t* to,
                            std::uint32_t first_index, ChromaPair& last, ChromaStore& store);

// Lays out column pairs of an odd row, eight at a time: `lumas` holds
// 2 x `pairs` lumas, from pair `first_index` of the row on, and `to` gets
// six pixel bytes for each pair laid out, with the chroma `store` holds
// for it. Stops before fewer than eight pairs. Returns the pairs laid out.
std::size_t LayOutOddPairs(const std::uint8_t* lumas, std::size_t pairs, std::uint8_t* to, std::uint32_t first_index,
                           ChromaStore& store);

}  // namespace quillet
