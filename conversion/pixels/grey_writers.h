// Pixels of the packed grey modes: Grey4 (two pixels a byte) and Grey2
// (four pixels a byte). Fields are taken from the high end of the byte;
// a field f becomes the grey level f x 16 (Grey4) or f x 64 (Grey2). A
// page of width 0 has no pixel positions: its bytes are copied unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// Every byte gives both its pixels, even when an odd width ends the row
// after the high half: the low half is written all the same.
void WriteGrey4(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width);

// The 1-based position in the current row of the next Grey2 pixel.
struct Grey2Row {
  std::uint32_t position = 1;
};

// Every row starts on a fresh byte: fields of a row's last byte beyond the
// width are dropped.
void WriteGrey2(std::span<const std::uint8_t> sequence, ByteSink& out, std::uint32_t width, Grey2Row& row);

}  // namespace quillet
