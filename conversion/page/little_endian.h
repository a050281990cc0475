// Four bytes, least significant first, as one 32-bit value: the order of
// a page's width and height, and of the words the line reader takes apart.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quillet {

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
  }
  return word;
}

}  // namespace quillet
