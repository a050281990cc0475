#include "bench/memory_floor.h"

#include <cstring>

namespace quillet::bench {

std::uint64_t ReadOnceWriteOnce(std::span<const std::uint8_t> page, std::span<std::uint8_t> bitmap) {
  // Lanes of 32 bits the compiler keeps in vector registers: the read
  // runs at the speed of memory, not of a chain of additions.
  constexpr std::size_t kLanes = 16;
  std::uint32_t lanes[kLanes] = {};
  std::size_t at = 0;
  for (; at + kLanes <= page.size(); at += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] += page[at + lane];
  }
  std::uint64_t sum = 0;
  for (std::uint32_t lane : lanes) sum += lane;
  for (; at < page.size(); ++at) sum += page[at];
  std::memset(bitmap.data(), static_cast<int>(sum & 0xFF), bitmap.size());
  return sum;
}

std::uint64_t BitmapBytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t row = (std::uint64_t{width} * 3 + 3) / 4 * 4;
  return 54 + row * height;
}

}  // namespace quillet::bench
