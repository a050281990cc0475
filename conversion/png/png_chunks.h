// The frame of a PNG file: its signature, and chunks of a length, a
// four-letter type, the data and a CRC of type and data. The writers
// return false when the output did not take every byte.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// A chunk's data may be longer, but no chunk we write comes near this.
inline constexpr std::uint32_t kPngChunkMaxData = 0x7FFFFFFF;

// One chunk of `type` (four letters) around `data`.
bool WritePngChunk(ByteOutput& png, const char (&type)[5], std::span<const std::uint8_t> data);

// The signature and the IHDR chunk of an 8-bit RGB picture, not
// interlaced. The IDAT chunks come next.
bool WritePngStart(ByteOutput& png, std::uint32_t width, std::uint32_t height);

// The empty IEND chunk that closes the file.
bool WritePngEnd(ByteOutput& png);

}  // namespace quillet
