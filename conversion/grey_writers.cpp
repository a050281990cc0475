/*
 * Unpacks bytes of two or four grey pixels, highest bits first, into one byte per pixel with the
 * value in its top bits; a width of zero passes the bytes on unchanged.
 */
#include "conversion/grey_writers.h"

namespace quillet {

void WriteGrey4(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  for (std::uint8_t byte : sequence) {
    out.PutGrey(byte & 0xF0);
    out.PutGrey(static_cast<std::uint8_t>((byte & 0x0F) << 4));
  }
}

void WriteGrey2(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width, Grey2Row& row) {
  if (width == 0) {
    out.Put(sequence);
    return;
  }
  std::uint32_t position = row.position;
  for (std::uint8_t byte : sequence) {
    for (int shift = 6; shift >= 0; shift -= 2) {
      out.PutGrey(static_cast<std::uint8_t>(((byte >> shift) & 3) << 6));
      // Counts from 1 and carries over between calls. At width 5, the second byte gives one pixel
      // and its other bits are dropped.
      if (position++ == width) {
        position = 1;
        break;
      }
    }
  }
  row.position = position;
}

}  // namespace quillet
