#include "conversion/memory/thread_buffers.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/memory/kept_blocks.h"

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
                                {ThreadBuffer::Sink, 256 * 1024},
                                {ThreadBuffer::Sink, 256 * 1024}}};
  for (std::size_t slot = 1; slot < slots.size(); ++slot) {
    slots[slot].offset = slots[slot - 1].offset + slots[slot - 1].bytes;
  }
  return slots;
}();
constexpr std::size_t kBlockBytes = kSlots.back().offset + kSlots.back().bytes;

// The set this thread converts in, while it lends any of it, and which of
// its buffers are lent. Nothing here runs at the thread's end.
struct ThreadSet {
  std::uint8_t* memory = nullptr;
  std::size_t size = 0;
  std::array<bool, kSlots.size()> lent{};
};
thread_local ThreadSet thread_set;

// A free buffer of the kind that holds `bytes` from the thread's set, or
// null when there is none.
std::uint8_t* Lend(ThreadBuffer kind, std::size_t bytes) {
  const auto fits = [kind, bytes](const Slot& slot) { return slot.kind == kind && slot.bytes >= bytes; };
  if (std::none_of(kSlots.begin(), kSlots.end(), fits)) return nullptr;
  if (thread_set.memory == nullptr) {
    thread_set.size = kBlockBytes;
    thread_set.memory = TakeBlock(thread_set.size);
    if (thread_set.memory == nullptr) return nullptr;
  }
  for (std::size_t slot = 0; slot < kSlots.size(); ++slot) {
    if (!fits(kSlots[slot]) || thread_set.lent[slot]) continue;
    thread_set.lent[slot] = true;
    return thread_set.memory + kSlots[slot].offset;
  }
  return nullptr;
}

// The set is kept for the next conversion, on any thread, once nothing of
// it is lent.
void GiveBack(const std::uint8_t* buffer) {
  for (std::size_t slot = 0; slot < kSlots.size(); ++slot) {
    if (thread_set.memory + kSlots[slot].offset == buffer) thread_set.lent[slot] = false;
  }
  if (std::find(thread_set.lent.begin(), thread_set.lent.end(), true) != thread_set.lent.end()) return;
  KeepBlock(std::exchange(thread_set.memory, nullptr), thread_set.size);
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
