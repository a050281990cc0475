// The Adler-32 sum that ends a zlib stream, over the filtered rows before
// deflating. zlib's own adds a byte at a time, 3.6 instructions a byte:
// on a photograph's PNG that was a sixth of what the deflater costs.
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

// `adler` continued over `bytes`; 1 starts a new sum.
std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes);

}  // namespace quillet
