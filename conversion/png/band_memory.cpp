/*
 * Holds one block at a time, growing by swapping it for a larger one without carrying its bytes
 * over.
 */
#include "conversion/png/band_memory.h"

#include <new>
#include <utility>

#include "conversion/memory/kept_blocks.h"

namespace quillet {

BandMemory::~BandMemory() {
  if (block_ != nullptr) KeepBlock(block_, size_);
}

void BandMemory::Reserve(std::size_t bytes) {
  if (size_ >= bytes) return;
  // Both members are cleared here, so if the throw below happens, the destructor does not give the
  // same block back twice.
  if (block_ != nullptr) KeepBlock(std::exchange(block_, nullptr), std::exchange(size_, 0));
  std::size_t taken = bytes;
  block_ = TakeBlock(taken);
  if (block_ == nullptr) throw std::bad_alloc();
  size_ = taken;
}

}  // namespace quillet
