// The text of one capture page, read from its start in chunks. Memory
// stays the same whatever the page's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "conversion/memory/thread_buffers.h"

namespace quillet {

// Where a page's bytes come from: a file, or memory in tests.
class PageSource {
 public:
  // What ReadAt returns when the page goes on but its next bytes have not
  // come yet, as in a browser, where a file arrives while it converts: the
  // reading pauses, and goes on from the same byte when it is resumed.
  static constexpr std::ptrdiff_t kBytesToCome = -2;

  virtual ~PageSource() = default;
  // Copies up to into.size() bytes from `offset` on; 0 at the end. Returns
  // -1 when the bytes cannot be read, or kBytesToCome.
  virtual std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // Whether a read that came back short, with its last byte just before
  // `offset`, found the end of the page, so that no read that returns 0
  // need confirm it. A short read alone proves nothing: a source may serve
  // a page in reads of any length.
  virtual bool EndsAt(std::uint64_t /*offset*/) const { return false; }
};

class MemoryPage : public PageSource {
 public:
  explicit MemoryPage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  bool EndsAt(std::uint64_t offset) const override { return offset >= bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// One piece of a page: `size` bytes at `data`, of which the reader takes
// whole 64-byte blocks. The 64 page bytes before data[0] and the `ahead`
// page bytes after data[size - 1] are readable too, so lines that cross
// from one piece into the next can be seen whole; beyond those, at least
// 64 more readable bytes follow.
struct PagePiece {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t ahead;
};

// Walks a page's text from its start, piece by piece, to the end of its
// source. A page also ends at its first 0x1A, as if the source ended
// there: the reader finds that mark in the blocks it looks at anyway, and
// stops taking pieces there.
class PageChunks {
 public:
  static constexpr std::size_t kMargin = 64;
  static constexpr std::size_t kChunkSize = 128 * 1024;

  // Pieces of `chunk_size` bytes, rounded up to a whole number of kMargin
  // bytes and at most kChunkSize: smaller chunks only let tests put many
  // seams into a short page. The pieces lie in the thread's buffer for
  // page text, which may hold anything from an earlier page.
  explicit PageChunks(PageSource& source, std::size_t chunk_size = kChunkSize);
  // The next piece, or false at the end of the page or while its next
  // bytes are still to come; asked again then, it goes on reading.
  bool Next(PagePiece& piece);
  std::size_t chunk_size() const { return chunk_size_; }
  // True when the source reported a read error.
  bool failed() const { return failed_; }
  // True when the last Next found the page's next bytes still to come.
  bool waiting() const { return waiting_; }

 private:
  void Fill();

  PageSource& source_;
  const std::size_t chunk_size_;
  BorrowedBuffer buffer_;  // margin, chunk, margin, margin
  std::size_t filled_ = 0;  // page bytes from the chunk start on
  std::uint64_t offset_ = 0;  // of the next byte to read from the source
  bool ended_ = false;
  bool failed_ = false;
  bool started_ = false;
  bool waiting_ = false;
  // The chunk before was given up, and the next one is being filled.
  bool advanced_ = false;
};

}  // namespace quillet
