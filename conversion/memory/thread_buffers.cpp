#include "conversion/memory/thread_buffers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "conversion/memory/large_page_block.h"

namespace quillet {

namespace {

// The buffers of a set: a chunk of text with its margins, the values of a
// chunk, and two for bitmap bytes (the pixel writers' and the file's),
// side by side in this order.
struct Slot {
  ThreadBuffer kind;
  std::size_t bytes;
  std::size_t offset = 0;
};
constexpr std::array<Slot, 4> kSlots = [] {
  std::array<Slot, 4> slots = {{{ThreadBuffer::PageText, 192 * 1024},
                                {ThreadBuffer::Values, 128 * 1024},
                                {ThreadBuffer::Sink, 64 * 1024},
                                {ThreadBuffer::Sink, 64 * 1024}}};
  for (std::size_t slot = 1; slot < slots.size(); ++slot) {
    slots[slot].offset = slots[slot - 1].offset + slots[slot - 1].bytes;
  }
  return slots;
}();
constexpr std::size_t kBlockBytes = kSlots.back().offset + kSlots.back().bytes;

// One set of buffers, and which of them are lent.
struct Block {
  std::uint8_t* memory = nullptr;
  std::size_t size = 0;
  std::array<bool, kSlots.size()> lent{};
};

// The sets no conversion holds, for the next one on any thread: a set is
// only ever mapped while every other is in use, so there are never more
// than the conversions that ever ran at once, however many threads wait
// for the disk in between. Nothing here runs at a thread's end.
class FreeBlocks {
 public:
  ~FreeBlocks() {
    for (Block* block : blocks_) {
      UnmapLargePageBlock(block->memory, block->size);
      delete block;
    }
  }
  // A free set, or a new one; null when none can be had.
  Block* Take() {
    {
      std::lock_guard lock(mutex_);
      if (!blocks_.empty()) {
        Block* const block = blocks_.back();
        blocks_.pop_back();
        return block;
      }
    }
    auto block = std::make_unique<Block>();
    block->size = kBlockBytes;
    block->memory = MapLargePageBlock(block->size);
    return block->memory != nullptr ? block.release() : nullptr;
  }
  void Give(Block* block) {
    std::lock_guard lock(mutex_);
    blocks_.push_back(block);
  }

 private:
  std::mutex mutex_;
  std::vector<Block*> blocks_;
};

FreeBlocks free_blocks;

// The set this thread is converting in, while it lends any of it.
thread_local Block* thread_block = nullptr;

// A free buffer of the kind that holds `bytes` from the thread's set, or
// null when there is none.
std::uint8_t* Lend(ThreadBuffer kind, std::size_t bytes) {
  const auto fits = [kind, bytes](const Slot& slot) { return slot.kind == kind && slot.bytes >= bytes; };
  if (std::none_of(kSlots.begin(), kSlots.end(), fits)) return nullptr;
  if (thread_block == nullptr) {
    try {
      thread_block = free_blocks.Take();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (thread_block == nullptr) return nullptr;
  }
  for (std::size_t slot = 0; slot < kSlots.size(); ++slot) {
    if (!fits(kSlots[slot]) || thread_block->lent[slot]) continue;
    thread_block->lent[slot] = true;
    return thread_block->memory + kSlots[slot].offset;
  }
  return nullptr;
}

// The set goes back to the others once nothing of it is lent.
void GiveBack(const std::uint8_t* buffer) {
  Block* const block = thread_block;
  for (std::size_t slot = 0; slot < kSlots.size(); ++slot) {
    if (block->memory + kSlots[slot].offset == buffer) block->lent[slot] = false;
  }
  if (std::find(block->lent.begin(), block->lent.end(), true) != block->lent.end()) return;
  thread_block = nullptr;
  try {
    free_blocks.Give(block);
  } catch (const std::bad_alloc&) {
    UnmapLargePageBlock(block->memory, block->size);
    delete block;
  }
}

}  // namespace

BorrowedBuffer::BorrowedBuffer(ThreadBuffer kind, std::size_t bytes) : size_(bytes) {
  data_ = Lend(kind, bytes);
  from_thread_ = data_ != nullptr;
  if (!from_thread_) {
    own_.reset(new std::uint8_t[bytes]);
    data_ = own_.get();
  }
}

BorrowedBuffer::~BorrowedBuffer() {
  if (from_thread_) GiveBack(data_);
}

}  // namespace quillet
