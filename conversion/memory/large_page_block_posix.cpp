#include <sys/mman.h>

#include <cstdint>

#include "conversion/memory/large_page_block.h"

namespace quillet {

namespace {

// The large pages of x86-64 and of most ARM systems; elsewhere the advice
// only goes unheeded.
constexpr std::size_t kLargePage = 2 << 20;

}  // namespace

// Maps a large page more than asked, and gives back the ends that keep the
// block from starting and ending on a large page.
std::uint8_t* MapLargePageBlock(std::size_t& bytes) {
  bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const std::size_t mapped = bytes + kLargePage;
  void* const start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (address + kLargePage - 1) / kLargePage * kLargePage;
  const std::size_t head = aligned - address;
  if (head > 0) munmap(start, head);
  if (kLargePage > head) munmap(reinterpret_cast<void*>(aligned + bytes), kLargePage - head);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<std::uint8_t*>(aligned);
}

void UnmapLargePageBlock(std::uint8_t* block, std::size_t bytes) { munmap(block, bytes); }

}  // namespace quillet
