#include "conversion/png/band_memory.h"

#include <new>
#include <tuple>
#include <utility>

namespace quillet {

namespace {

#if defined(_WIN32)
// MinGW's runtime ran the destructor of a thread_local object at a
// thread's end after that thread's storage was gone, and crashed there:
// on Windows each picture gives its block back.
struct GivenBack {
  std::pair<std::uint8_t*, std::size_t> Take(std::size_t) { return {nullptr, 0}; }
  void Give(std::uint8_t* block, std::size_t size) { UnmapBandBlock(block, size); }
};
GivenBack kept_block;
#else
// The block a thread's last picture gave back, unmapped when the thread
// ends. One is enough: a thread encodes one picture at a time.
class KeptBlock {
 public:
  ~KeptBlock() {
    if (block_ != nullptr) UnmapBandBlock(block_, size_);
  }
  // The kept block when it holds `bytes`, else nothing.
  std::pair<std::uint8_t*, std::size_t> Take(std::size_t bytes) {
    if (block_ == nullptr || size_ < bytes) return {nullptr, 0};
    return {std::exchange(block_, nullptr), std::exchange(size_, 0)};
  }
  // Keeps the larger of the two blocks.
  void Give(std::uint8_t* block, std::size_t size) {
    if (block_ != nullptr && size_ >= size) {
      UnmapBandBlock(block, size);
      return;
    }
    if (block_ != nullptr) UnmapBandBlock(block_, size_);
    block_ = block;
    size_ = size;
  }

 private:
  std::uint8_t* block_ = nullptr;
  std::size_t size_ = 0;
};

thread_local KeptBlock kept_block;
#endif

}  // namespace

BandMemory::~BandMemory() {
  if (block_ != nullptr) kept_block.Give(block_, size_);
}

void BandMemory::Reserve(std::size_t bytes) {
  if (size_ >= bytes) return;
  if (block_ != nullptr) kept_block.Give(std::exchange(block_, nullptr), std::exchange(size_, 0));
  std::tie(block_, size_) = kept_block.Take(bytes);
  if (block_ != nullptr) return;
  std::size_t mapped = bytes;
  block_ = MapBandBlock(mapped);
  if (block_ == nullptr) throw std::bad_alloc();
  size_ = mapped;
}

}  // namespace quillet
