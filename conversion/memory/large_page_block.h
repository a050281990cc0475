// Blocks of memory that the system maps in large pages where it can.
//
// Fresh memory costs a page fault for every 4 KB the first time it is
// written. On the virtual machines where servers convert pages, a fault
// costs several microseconds: the 75 faults of the buffers one page is
// read and written through took 0.6 to 0.9 ms, against 0.1 to 0.2 ms for
// the one fault of a large page. A block is only reserved when it is
// mapped; pages its users never write are never touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

// A block of at least `bytes`, rounded up in `bytes` to the size mapped,
// or null when the system has no room for it.
std::uint8_t* MapLargePageBlock(std::size_t& bytes);
// Gives back a block MapLargePageBlock mapped, with the size it gave.
void UnmapLargePageBlock(std::uint8_t* block, std::size_t bytes);

}  // namespace quillet
