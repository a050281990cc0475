#include "conversion/chroma_writer.h"

namespace quillet {

namespace {

std::uint8_t TruncateToByte(double value) {
  if (value >= 256.0) return 255;
  if (value <= 0.0) return 0;
  return static_cast<std::uint8_t>(value);
}

void PutChromaPixel(ByteSink& out, std::uint8_t y, std::array<std::uint8_t, 2> chroma) {
  const auto pixel = ChromaToPixel(y, chroma[0], chroma[1]);
  out.PutPixel(pixel[0], pixel[1], pixel[2]);
}

void NextColumn(std::uint32_t width, Chroma420Row& row) {
  if (++row.column < width) return;
  row.column = 0;
  row.odd_row = !row.odd_row;
  if (row.odd_row) {
    row.store.Rewind();
  } else {
    row.store.Clear();
  }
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

void ChromaStore::Store(std::uint32_t pair, std::uint8_t u, std::uint8_t v) {
  if (!runs_.empty() && runs_.back().u == u && runs_.back().v == v) return;
  runs_.push_back({pair, u, v});
}

std::array<std::uint8_t, 2> ChromaStore::Load(std::uint32_t pair) {
  if (runs_.empty()) return {0, 0};
  while (cursor_ + 1 < runs_.size() && runs_[cursor_ + 1].first_pair <= pair) ++cursor_;
  return {runs_[cursor_].u, runs_[cursor_].v};
}

void WriteChroma420(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width,
                    Chroma420Row& row) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  for (std::uint8_t byte : sequence) {
    if (row.grouped != 0) {
      row.group[row.grouped++] = byte;
      if (row.grouped < 3) continue;
      row.grouped = 0;
      row.chroma = {row.group[1], row.group[2]};
      row.store.Store(row.column / 2, row.chroma[0], row.chroma[1]);
      PutChromaPixel(out, row.group[0], row.chroma);
    } else if (!row.odd_row && row.column % 2 == 0) {
      row.group[0] = byte;
      row.grouped = 1;
      continue;
    } else if (row.odd_row) {
      PutChromaPixel(out, byte, row.store.Load(row.column / 2));
    } else {
      PutChromaPixel(out, byte, row.chroma);
    }
    NextColumn(width, row);
  }
}

}  // namespace quillet
