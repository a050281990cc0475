#include <windows.h>

#include "conversion/png/band_memory.h"

namespace quillet {

// Committed at once, but Windows still backs each page only when it is
// first written.
std::uint8_t* MapBandBlock(std::size_t& bytes) {
  return static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void UnmapBandBlock(std::uint8_t* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace quillet
