#include "conversion/pixels/grey_writers.h"

#include <algorithm>

#include "conversion/pixels/grey_pixels.h"

namespace quillet {

namespace {

constexpr std::size_t kGrey2Stored = sizeof(Grey2Pixels::kTable[0]);

// Writes the bytes of one row's stretch that give all four of their pixels;
// returns how many bytes of `sequence` it took. `left` counts the pixels
// still missing in the row.
std::size_t WriteWholeGrey2Bytes(std::span<const std::uint8_t> sequence, std::uint64_t left, ByteSink& out) {
  const std::span<std::uint8_t> room = out.Room(kGrey2Stored);
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>({sequence.size(), left / Grey2Pixels::kPixels,
                                                        BytesThatFit(room, Grey2Pixels::kBytes, kGrey2Stored)}));
  Grey2Pixels::Store(sequence.data(), count, room.data());
  out.Advance(count * Grey2Pixels::kBytes);
  return count;
}

// The row's last byte when it gives fewer than four pixels: its other
// fields are dropped.
void WriteRowEnd(std::uint8_t byte, std::uint64_t pixels, ByteSink& out) {
  const std::span<std::uint8_t> room = out.Room(kGrey2Stored);
  Grey2Pixels::Store(&byte, 1, room.data());
  out.Advance(static_cast<std::size_t>(pixels) * 3);
}

}  // namespace

void WriteGrey4(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  WriteAllGreyPixels<Grey4Pixels>(sequence, out);
}

void WriteGrey2(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width, Grey2Row& row) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  std::uint64_t done = row.position - 1;  // pixels of the current row written
  while (!sequence.empty()) {
    const std::uint64_t left = width - done;
    if (left < Grey2Pixels::kPixels) {
      WriteRowEnd(sequence.front(), left, out);
      sequence = sequence.subspan(1);
      done = 0;
      continue;
    }
    const std::size_t taken = WriteWholeGrey2Bytes(sequence, left, out);
    sequence = sequence.subspan(taken);
    done += taken * Grey2Pixels::kPixels;
    if (done == width) done = 0;
  }
  row.position = static_cast<std::uint32_t>(done + 1);
}

}  // namespace quillet
