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

#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/chroma_pair.h"

namespace quillet {

// The chroma of the last even row, by column pair. Kept as runs of equal
// values, so that its size follows what the page's data holds rather than
// what its width claims.
class ChromaStore {
 public:
  void Clear() { runs_.clear(); }
  // Pairs arrive in increasing order along an even row.
  void Store(std::uint32_t index, const ChromaPair& pair) {
    if (!runs_.empty() && runs_.back().pair == pair) return;
    runs_.push_back({index, pair});
  }
  // Back to the row start: an odd row asks for pairs in increasing order.
  void Rewind() { cursor_ = 0; }
  // The pair at `index`, zero chroma for one the even row never reached;
  // in `run_end` the first index that may hold another pair.
  const ChromaPair& Load(std::uint32_t index, std::uint64_t& run_end) {
    run_end = std::uint64_t{1} << 32;
    if (runs_.empty()) return kUnstored;
    while (cursor_ + 1 < runs_.size() && runs_[cursor_ + 1].first_index <= index) ++cursor_;
    if (cursor_ + 1 < runs_.size()) run_end = runs_[cursor_ + 1].first_index;
    return runs_[cursor_].pair;
  }

 private:
  struct Run {
    std::uint32_t first_index;
    ChromaPair pair;
  };
  static inline const ChromaPair kUnstored = ChromaPair::Of(0, 0);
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
  ChromaPair chroma = ChromaPair::Of(0, 0);  // of the current column pair in an even row
  ChromaStore store;
};

// Writes a piece of the byte sequence. A sequence that ends inside a
// Y, U, V group writes nothing for that last pixel.
void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row);

}  // namespace quillet
