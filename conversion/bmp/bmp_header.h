// The third stage of a page's road, for a bitmap: its header. The pixel
// bytes follow it as the writers make them.
//
// The 54-byte header of a 24-bit uncompressed bitmap.
#pragma once

#include <cstdint>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

inline constexpr std::uint32_t kBmpHeaderSize = 54;

// Writes the header for `width` x `height` pixels. Sizes are computed in
// 32-bit arithmetic that wraps, and leave out the four-byte row alignment:
// the pixel bytes follow the header exactly as the writers produce them.
void WriteBmpHeader(std::uint32_t width, std::uint32_t height, ByteSink& out);

}  // namespace quillet
