// Pixels of the byte-per-sample modes: Direct and Grey8.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// What the bytes of the sequence are in the two byte-per-sample modes.
enum class DirectBytes {
  PixelBytes,  // Direct: the pixel bytes as they stand
  GreyLevels,  // Grey8: each a grey pixel of three equal bytes
};

// Writes a piece of the byte sequence. A page of width 0 has no pixel
// positions, so its bytes are copied unchanged in both modes.
void WriteDirect(std::span<const std::uint8_t> sequence, ByteSink& out, DirectBytes bytes, std::uint32_t width);

}  // namespace quillet
