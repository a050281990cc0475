// Pixels of the Chroma420 mode: luma for every pixel, chroma shared by
// blocks of 2 x 2 pixels.
//
// Rows and columns count from 0. A pixel in an even row and an even column
// takes three bytes (Y, U, V) and stores U and V for its column pair; every
// other pixel takes one byte (Y) and uses the chroma stored for its column
// pair, by the even row itself or by the even row before an odd one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/chroma_pairs_in_vectors.h"
#include "conversion/pixels/chroma_pair.h"
#include "conversion/pixels/chroma_store.h"

namespace quillet {

// Where a Chroma420 page stands between two pieces of its byte sequence.
struct Chroma420Row {
  std::uint32_t column = 0;
  bool odd_row = false;
  // Bytes of a Y, U, V group that a piece ended inside of.
  std::array<std::uint8_t, 3> group{};
  unsigned grouped = 0;
  ChromaPair chroma = ChromaPair::Of(0, 0);  // of the current column pair in an even row
  ChromaStore store;
  // Pairs as many at a time as the processor can
  // (chroma_pairs_in_vectors.h); every way gives the same bytes.
  PairsAtATime pairs_at_a_time = PairsAtATimeOfProcessor();
};

// Writes a piece of the byte sequence. A sequence that ends inside a
// Y, U, V group writes nothing for that last pixel.
void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row);

}  // namespace quillet
