#include "conversion/png/band_memory.h"

#include "conversion/memory/large_page_block.h"

#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace quillet {

namespace {

#if defined(_WIN32)
// MinGW's runtime ran the destructor of a thread_local object at a
// thread's end after that thread's storage was gone, and crashed there:
// on Windows each picture gives its block back.
struct GivenBack {
  std::pair<std::uint8_t*, std::size_t> Take(std::size_t) { return {nullptr, 0}; }
  void Give(std::uint8_t* block, std::size_t size) { UnmapLargePageBlock(block, size); }
  void GiveBackAll() {}
};
GivenBack kept_block;
#else
// The blocks pictures gave back, for the pictures after them on any
// thread. They are never more than the pictures ever encoded at once: a
// batch lets no more pages compute at once than it has jobs, though more
// of its threads may be waiting for the disk, each of which would
// otherwise keep a block of its own.
class KeptBlocks {
 public:
  ~KeptBlocks() { GiveBackAll(); }
  // The smallest kept block that holds `bytes`, else nothing.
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
  void Give(std::uint8_t* block, std::size_t size) {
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

KeptBlocks kept_block;
#endif

}  // namespace

void GiveBackKeptBandBlocks() { kept_block.GiveBackAll(); }

BandMemory::~BandMemory() {
  if (block_ != nullptr) kept_block.Give(block_, size_);
}

void BandMemory::Reserve(std::size_t bytes) {
  if (size_ >= bytes) return;
  if (block_ != nullptr) kept_block.Give(std::exchange(block_, nullptr), std::exchange(size_, 0));
  std::tie(block_, size_) = kept_block.Take(bytes);
  if (block_ != nullptr) return;
  std::size_t mapped = bytes;
  block_ = MapLargePageBlock(mapped);
  if (block_ == nullptr) throw std::bad_alloc();
  size_ = mapped;
}

}  // namespace quillet
