#include "conversion/memory/kept_blocks.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "conversion/memory/large_page_block.h"

namespace quillet {

namespace {

// A process-wide list, not one per thread: MinGW's runtime ran the
// destructor of a thread_local object at a thread's end after that
// thread's storage was gone, and crashed or hung there.
class KeptBlocks {
 public:
  ~KeptBlocks() { GiveBackAll(); }
  std::pair<std::uint8_t*, std::size_t> Take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    auto best = blocks_.end();
    for (auto block = blocks_.begin(); block != blocks_.end(); ++block) {
      if (block->second >= bytes && (best == blocks_.end() || block->second < best->second)) best = block;
    }
    if (best == blocks_.end()) return {nullptr, 0};
    const std::pair<std::uint8_t*, std::size_t> taken = *best;
    blocks_.erase(best);
    return taken;
  }
  void Keep(std::uint8_t* block, std::size_t size) {
    std::lock_guard lock(mutex_);
    try {
      blocks_.emplace_back(block, size);
    } catch (const std::bad_alloc&) {
      UnmapLargePageBlock(block, size);
    }
  }
  void GiveBackAll() {
    std::lock_guard lock(mutex_);
    for (const auto& [block, size] : blocks_) UnmapLargePageBlock(block, size);
    blocks_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::uint8_t*, std::size_t>> blocks_;
};

KeptBlocks kept_blocks;

}  // namespace

std::uint8_t* TakeBlock(std::size_t& bytes) {
  if (const auto [block, size] = kept_blocks.Take(bytes); block != nullptr) {
    bytes = size;
    return block;
  }
  return MapLargePageBlock(bytes);
}

void KeepBlock(std::uint8_t* block, std::size_t bytes) { kept_blocks.Keep(block, bytes); }

void GiveBackKeptBlocks() { kept_blocks.GiveBackAll(); }

}  // namespace quillet
