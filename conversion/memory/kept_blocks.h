// Blocks of large pages (large_page_block.h) that their users are done
// with, kept for the next user on any thread: a batch converts into memory
// that is already mapped in. A block is only kept once given back, so
// there are never more than were ever in use at once, however many of a
// batch's threads wait for the disk meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

// At least `bytes`, whose content is undefined: the smallest kept block
// that holds them, else a new one. Sets `bytes` to the block's size.
// Returns null when the system has no room for it.
std::uint8_t* TakeBlock(std::size_t& bytes);
// Keeps a block TakeBlock gave, with its size, for the next TakeBlock.
void KeepBlock(std::uint8_t* block, std::size_t bytes);
// Unmaps the kept blocks: a batch that ends gives back what it kept.
void GiveBackKeptBlocks();

}  // namespace quillet
