#include "conversion/pixels/chroma_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillet {

namespace {

void PutChromaPixel(ByteSink& out, std::uint8_t y, const ChromaPair& chroma) {
  const auto pixel = ChromaPixel(y, chroma);
  out.PutPixel(pixel[0], pixel[1], pixel[2]);
}

// Pixels go out in one store of a whole word, made in a register: a store
// through a byte pointer may touch any memory, so byte by byte the
// compiler would reload the writer's state after each one, and a word
// assembled in memory from bytes stalls the load that reads it back. The
// word's bytes beyond the pixels are overwritten by the next ones, or
// lie beyond what is taken from the buffer.
template <typename Word>
std::uint8_t* StoreBytes(std::uint8_t* to, Word word, std::size_t bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, &word, sizeof word);
  } else {
    for (std::size_t byte = 0; byte < bytes; ++byte) to[byte] = static_cast<std::uint8_t>(word >> (8 * byte));
  }
  return to + bytes;
}

std::uint32_t PixelWord(std::uint8_t y, const ChromaPair& chroma) {
  const std::array<std::uint8_t, 3> pixel = ChromaPixel(y, chroma);
  return pixel[0] | (std::uint32_t{pixel[1]} << 8) | (std::uint32_t{pixel[2]} << 16);
}

// Needs room for 4 bytes.
std::uint8_t* StorePixel(std::uint8_t* to, std::uint8_t y, const ChromaPair& chroma) {
  return StoreBytes(to, PixelWord(y, chroma), 3);
}

// Needs room for 8 bytes.
std::uint8_t* StorePixelPair(std::uint8_t* to, std::uint8_t first_y, std::uint8_t second_y,
                             const ChromaPair& chroma) {
  return StoreBytes(to, ChromaPixelPair(first_y, second_y, chroma), 6);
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

void TakeChroma(Chroma420Row& row, std::uint8_t u, std::uint8_t v) {
  if (row.chroma.u != u || row.chroma.v != v) row.chroma = ChromaPair::Of(u, v);
  row.store.Store(row.column / 2, row.chroma);
}

// Whole column pairs of an even row, four bytes each (Y, U, V, then the
// odd column's Y), while the row, the piece and the room in `out` hold
// them. Returns where it stopped in `sequence`.
std::size_t WriteEvenPairs(std::span<const std::uint8_t> sequence, std::size_t at, ByteSink& out,
                           std::uint32_t width, Chroma420Row& row) {
  const std::span<std::uint8_t> room = out.Room(8);
  const std::size_t pairs = std::min<std::size_t>(
      {(width - row.column) / 2, (sequence.size() - at) / 4, (room.size() - 2) / 6});
  std::uint8_t* to = room.data();
  const ChromaTerms& blue = BlueChromaTerms();
  const ChromaTerms& red = RedChromaTerms();
  ChromaPair chroma = row.chroma;
  std::uint32_t column = row.column;
  const bool kept_one_by_one = row.store.kept_one_by_one();
  // Pairs laid out several at a time write their words straight.
  row.store.Reach(static_cast<std::uint32_t>(column / 2 + pairs));
  const std::uint8_t* group = sequence.data() + at;
  const std::uint8_t* const end = group + 4 * pairs;
  while (group != end) {
    // Several pairs at a time where the processor can, but for a row's
    // first pair, which the store takes whatever the pair before it was.
    if (row.pairs_at_a_time != PairsAtATime::One && column != 0) {
      const auto lay_out = row.pairs_at_a_time == PairsAtATime::Sixteen ? LayOutSixteenEvenPairs : LayOutEvenPairs;
      const std::size_t laid = lay_out(group, static_cast<std::size_t>(end - group) / 4, to, column / 2, chroma, row.store);
      group += 4 * laid;
      to += 6 * laid;
      column += static_cast<std::uint32_t>(2 * laid);
    }
    // What is left: fewer than eight pairs, eight of which one needs the
    // formula, or a row's first pair, after which the vectors go on.
    const std::size_t scalar_pairs = column == 0 ? 1 : 8;
    const std::uint8_t* const scalar_end =
        group + 4 * std::min<std::size_t>(scalar_pairs, static_cast<std::size_t>(end - group) / 4);
    for (; group != scalar_end; group += 4) {
      // Screens repeat their chroma: a pair like the last one is not
      // worked out again.
      const bool changed = chroma.u != group[1] || chroma.v != group[2];
      if (changed) chroma = ChromaPair::Of(group[1], group[2], blue, red);
      // The store holds the last pair already, but for a row's first, or
      // where it keeps every pair.
      if (changed || column == 0 || kept_one_by_one) row.store.Store(column / 2, chroma);
      to = StorePixelPair(to, group[0], group[3], chroma);
      column += 2;
    }
  }
  out.Advance(pairs * 6);
  row.chroma = chroma;
  row.column = column;
  if (row.column == width) EndRow(row);
  return at + 4 * pairs;
}

// The lumas of an odd row, while the row, the piece and the room in `out`
// hold them; run by run of the chroma the even row stored.
std::size_t WriteOddRow(std::span<const std::uint8_t> sequence, std::size_t at, ByteSink& out,
                        std::uint32_t width, Chroma420Row& row) {
  // A pixel pair's store writes 8 bytes.
  const std::span<std::uint8_t> room = out.Room(8);
  const std::size_t pixels = std::min<std::size_t>({width - row.column, sequence.size() - at, (room.size() - 2) / 3});
  std::uint8_t* to = room.data();
  const std::uint8_t* luma = sequence.data() + at;
  std::uint64_t column = row.column;
  const std::uint64_t last = column + pixels;
  while (column < last) {
    if (row.pairs_at_a_time != PairsAtATime::One && column % 2 == 0) {
      const auto lay_out = row.pairs_at_a_time == PairsAtATime::Sixteen ? LayOutSixteenOddPairs : LayOutOddPairs;
      const std::size_t laid = lay_out(luma, (last - column) / 2, to, static_cast<std::uint32_t>(column / 2), row.store);
      luma += 2 * laid;
      to += 6 * laid;
      column += 2 * laid;
    }
    // What is left: fewer than eight pairs, or a pixel that ends a pair
    // (a piece ended inside it), after which the vectors go on.
    const std::uint64_t scalar_last = std::min(last, column + (column % 2 == 0 ? 16 : 1));
    while (column < scalar_last) {
      std::uint64_t run_end;
      const ChromaPair chroma = row.store.Load(static_cast<std::uint32_t>(column / 2), run_end);
      // Any two pixels of a run share its chroma.
      const std::uint64_t stop = std::min(scalar_last, 2 * run_end);
      for (; column + 2 <= stop; column += 2, luma += 2) to = StorePixelPair(to, luma[0], luma[1], chroma);
      if (column < stop) {
        to = StorePixel(to, *luma++, chroma);
        ++column;
      }
    }
  }
  out.Advance(pixels * 3);
  row.column = static_cast<std::uint32_t>(column);
  if (row.column == width) EndRow(row);
  return at + pixels;
}

}  // namespace

void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  row.store.SizeFor(width);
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
