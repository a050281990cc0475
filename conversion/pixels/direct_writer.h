// Pixels of the byte-per-sample modes: Direct and Grey8.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// Writes a piece of the byte sequence. With `grey` off (Direct) the bytes
// are the pixel bytes as they stand; with `grey` on (Grey8) every byte
// becomes a grey pixel of three equal bytes. A page of width 0 has no
// pixel positions, so its bytes are copied unchanged in both modes.
void WriteDirect(std::span<const std::uint8_t> sequence, ByteSink& out, bool grey, std::uint32_t width);

}  // namespace quillet
