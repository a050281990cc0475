// The CRC-32 that ends each PNG chunk. zlib's own takes 3.8 instructions a
// byte, a twentieth of all a photograph's PNG took; carry-less
// multiplies fold 16 bytes at a time.
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

// `crc` continued over `bytes`, as zlib's crc32 gives it; 0 starts anew.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace quillet
