#include "conversion/chroma_writer.h"

#include <algorithm>

namespace quillet {

namespace {

std::uint8_t TruncateToByte(double value) {
  if (value >= 256.0) return 255;
  if (value <= 0.0) return 0;
  return static_cast<std::uint8_t>(value);
}

void PutChromaPixel(ByteSink& out, std::uint8_t y, const ChromaPair& chroma) {
  const auto pixel = ChromaPixel(y, chroma);
  out.PutPixel(pixel[0], pixel[1], pixel[2]);
}

std::uint8_t* StorePixel(std::uint8_t* to, std::uint8_t y, const ChromaPair& chroma) {
  const auto pixel = ChromaPixel(y, chroma);
  to[0] = pixel[0];
  to[1] = pixel[1];
  to[2] = pixel[2];
  return to + 3;
}

void EndRow(Chroma420Row& row) {
  row.column = 0;
  row.odd_row = !row.odd_row;
  if (row.odd_row) {
    row.store.Rewind();
  } else {
    row.store.Clear();
  }
}

void NextColumn(std::uint32_t width, Chroma420Row& row) {
  if (++row.column == width) EndRow(row);
}

// Screens repeat their chroma: a pair like the last one is not worked out
// again.
void TakeChroma(Chroma420Row& row, std::uint8_t u, std::uint8_t v, const ChromaTerms& blue = BlueChromaTerms(),
                const ChromaTerms& red = RedChromaTerms()) {
  if (row.chroma.u != u || row.chroma.v != v) row.chroma = ChromaPair::Of(u, v, blue, red);
  row.store.Store(row.column / 2, row.chroma);
}

// Whole column pairs of an even row, four bytes each (Y, U, V, then the
// odd column's Y), while the row, the piece and the room in `out` hold
// them. Returns where it stopped in `sequence`.
std::size_t WriteEvenPairs(std::span<const std::uint8_t> sequence, std::size_t at, ByteSink& out,
                           std::uint32_t width, Chroma420Row& row) {
  const std::span<std::uint8_t> room = out.Room(6);
  const std::size_t pairs = std::min<std::size_t>(
      {(width - row.column) / 2, (sequence.size() - at) / 4, room.size() / 6});
  std::uint8_t* to = room.data();
  const ChromaTerms& blue = BlueChromaTerms();
  const ChromaTerms& red = RedChromaTerms();
  for (std::size_t pair = 0; pair < pairs; ++pair, at += 4) {
    TakeChroma(row, sequence[at + 1], sequence[at + 2], blue, red);
    to = StorePixel(StorePixel(to, sequence[at], row.chroma), sequence[at + 3], row.chroma);
    row.column += 2;
  }
  out.Advance(pairs * 6);
  if (row.column == width) EndRow(row);
  return at;
}

// The lumas of an odd row, while the row, the piece and the room in `out`
// hold them.
std::size_t WriteOddRow(std::span<const std::uint8_t> sequence, std::size_t at, ByteSink& out,
                        std::uint32_t width, Chroma420Row& row) {
  const std::span<std::uint8_t> room = out.Room(3);
  const std::size_t pixels = std::min<std::size_t>({width - row.column, sequence.size() - at, room.size() / 3});
  std::uint8_t* to = room.data();
  for (std::size_t pixel = 0; pixel < pixels; ++pixel, ++row.column) {
    to = StorePixel(to, sequence[at++], row.store.Load(row.column / 2));
  }
  out.Advance(pixels * 3);
  if (row.column == width) EndRow(row);
  return at;
}

}  // namespace

std::array<std::uint8_t, 3> ChromaToPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const double luma = y;
  const double blue_difference = u - 128.0;
  const double red_difference = v - 128.0;
  const double first = luma + 1.402 * red_difference;
  const double second = (luma - 0.344136 * blue_difference) - 0.714136 * red_difference;
  const double third = luma + 1.772 * blue_difference;
  return {TruncateToByte(first), TruncateToByte(second), TruncateToByte(third)};
}

void ChromaStore::Store(std::uint32_t index, const ChromaPair& pair) {
  if (!runs_.empty() && runs_.back().pair == pair) return;
  runs_.push_back({index, pair});
}

const ChromaPair& ChromaStore::Load(std::uint32_t index) {
  if (runs_.empty()) return kUnstored;
  while (cursor_ + 1 < runs_.size() && runs_[cursor_ + 1].first_index <= index) ++cursor_;
  return runs_[cursor_].pair;
}

void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  std::size_t at = 0;
  while (at < sequence.size()) {
    // Whole pairs and whole odd rows go the quick way; what is left at the
    // seams of rows and pieces goes byte by byte below.
    if (row.grouped == 0 && row.odd_row) {
      at = WriteOddRow(sequence, at, out, width, row);
      continue;
    }
    if (row.grouped == 0 && row.column % 2 == 0) {
      const std::size_t before = at;
      at = WriteEvenPairs(sequence, at, out, width, row);
      if (at != before || at == sequence.size()) continue;
    }
    const std::uint8_t byte = sequence[at++];
    if (row.grouped != 0) {
      row.group[row.grouped++] = byte;
      if (row.grouped < 3) continue;
      row.grouped = 0;
      TakeChroma(row, row.group[1], row.group[2]);
      PutChromaPixel(out, row.group[0], row.chroma);
    } else if (!row.odd_row && row.column % 2 == 0) {
      row.group[0] = byte;
      row.grouped = 1;
      continue;
    } else {
      // The odd column of a pair whose Y, U and V the last piece ended with.
      PutChromaPixel(out, byte, row.chroma);
    }
    NextColumn(width, row);
  }
}

}  // namespace quillet
