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
#include <vector>

#include "conversion/byte_sink.h"

namespace quillet {

// The three bytes of one pixel from luma and chroma (full-range BT.601),
// in double precision, each operation rounded on its own and in the order
// written, each result truncated toward zero and clamped to 0..255. The
// first byte is the one computed with 1.402, the blue of a bitmap pixel.
std::array<std::uint8_t, 3> ChromaToPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v);

// The chroma of the last even row, by column pair. Kept as runs of equal
// values, so that its size follows what the page's data holds rather than
// what its width claims.
class ChromaStore {
 public:
  void Clear() { runs_.clear(); }
  // Pairs arrive in increasing order along an even row.
  void Store(std::uint32_t pair, std::uint8_t u, std::uint8_t v);
  // Back to the row start: an odd row asks for pairs in increasing order.
  void Rewind() { cursor_ = 0; }
  std::array<std::uint8_t, 2> Load(std::uint32_t pair);

 private:
  struct Run {
    std::uint32_t first_pair;
    std::uint8_t u;
    std::uint8_t v;
  };
  std::vector<Run> runs_;
  std::size_t cursor_ = 0;
};

// Where a Chroma420 page stands between two pieces of its byte sequence.
struct Chroma420Row {
  std::uint32_t column = 0;
  bool odd_row = false;
  // Bytes of a Y, U, V group that a piece ended inside of.
  std::array<std::uint8_t, 3> group{};
  unsigned grouped = 0;
  std::array<std::uint8_t, 2> chroma{};  // of the current column pair in an even row
  ChromaStore store;
};

// Writes a piece of the byte sequence. A sequence that ends inside a
// Y, U, V group writes nothing for that last pixel.
void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row);

}  // namespace quillet
