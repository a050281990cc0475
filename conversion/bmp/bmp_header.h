// The third stage of a page's road, for a bitmap: its header. The pixel
// bytes follow it as the writers make them.
//
// The 54-byte header of a 24-bit uncompressed bitmap.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

inline constexpr std::uint32_t kBmpHeaderSize = 54;

using BmpHeaderBytes = std::array<std::uint8_t, kBmpHeaderSize>;

// The header of `width` x `height` pixels whose pixel bytes take
// `image_size` bytes: the first row after the header is the bottom one.
BmpHeaderBytes MakeBmpHeader(std::uint32_t width, std::uint32_t height, std::uint32_t image_size);

// The header of an unpadded bitmap, for tools built around it: its sizes
// are 3 x width x height computed in 32-bit arithmetic that wraps, and
// leave out the four-byte row alignment, for the pixel bytes follow the
// header exactly as the writers produce them.
void WriteBmpHeader(std::uint32_t width, std::uint32_t height, ByteSink& out);

}  // namespace quillet
