#include <new>

#include "conversion/memory/large_page_block.h"

namespace quillet {

// WebAssembly's memory has no pages to map: the block is the heap's.
std::uint8_t* MapLargePageBlock(std::size_t& bytes) { return new (std::nothrow) std::uint8_t[bytes]; }

void UnmapLargePageBlock(std::uint8_t* block, std::size_t) { delete[] block; }

}  // namespace quillet
