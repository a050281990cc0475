#include <windows.h>

#include "conversion/memory/large_page_block.h"

namespace quillet {

// Windows maps large pages only for accounts granted the right to lock
// memory: plain pages, committed at once, but each backed only when it is
// first written.
std::uint8_t* MapLargePageBlock(std::size_t& bytes) {
  return static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void UnmapLargePageBlock(std::uint8_t* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace quillet
