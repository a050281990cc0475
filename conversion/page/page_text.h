// The text of one capture page, read from its start in chunks, as often as
// a scanner asks. Memory stays the same whatever the page's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "conversion/page/shuffled_values.h"

namespace quillet {

// Where a page's bytes come from: a file, or memory in tests.
class PageSource {
 public:
  PageSource();
  virtual ~PageSource() = default;
  // Copies up to into.size() bytes from `offset` on; 0 at the end. Returns
  // -1 when the bytes cannot be read.
  virtual std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;

  // Buffers that every pass over the page reuses: fresh memory costs a
  // page fault per 4 KB, a good part of the time a whole page takes.
  std::vector<std::uint8_t>& chunk_buffer() { return chunk_buffer_; }
  std::vector<std::uint8_t>& value_buffer() { return value_buffer_; }

  // Page bytes per chunk: PageChunks::kChunkSize unless a test source chose
  // fewer.
  std::size_t chunk_size() const { return chunk_size_; }

  // Whether the reader takes blocks of plain lines by byte shuffles
  // (ShuffledValues) or a line at a time: shuffles where the processor
  // has them, unless a test source chose otherwise.
  bool shuffles_values() const { return shuffles_values_; }

 protected:
  // For sources in tests: chunks of a few hundred bytes let a page of a few
  // lines cross the seam between chunks many times. Rounded up to a whole
  // number of PageChunks::kMargin bytes, and at most PageChunks::kChunkSize.
  void set_chunk_size(std::size_t size);
  // For sources in tests: both ways of reading plain lines must agree.
  void set_shuffles_values(bool shuffles) { shuffles_values_ = shuffles && ProcessorShufflesValues(); }

 private:
  std::vector<std::uint8_t> chunk_buffer_;
  std::vector<std::uint8_t> value_buffer_;
  std::size_t chunk_size_;
  bool shuffles_values_;
};

class MemoryPage : public PageSource {
 public:
  explicit MemoryPage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// One piece of a page: `size` bytes at `data`, of which the scanners take
// whole 64-byte blocks. The 64 page bytes before data[0] and the `ahead`
// page bytes after data[size - 1] are readable too, so lines that cross
// from one piece into the next can be seen whole; beyond those, at least
// 64 more readable bytes follow.
struct PagePiece {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t ahead;
};

// Walks a page's text from its start, piece by piece. The page ends at the
// end of its source or at the first 0x1A, as if the source ended there.
class PageChunks {
 public:
  static constexpr std::size_t kMargin = 64;
  static constexpr std::size_t kChunkSize = 128 * 1024;

  explicit PageChunks(PageSource& source);
  // The next piece, or false at the end of the page.
  bool Next(PagePiece& piece);
  // True when the source reported a read error.
  bool failed() const { return failed_; }

 private:
  void Fill();

  PageSource& source_;
  const std::size_t chunk_size_;
  std::vector<std::uint8_t>& buffer_;  // margin, chunk, margin, margin
  std::size_t filled_ = 0;  // page bytes from the chunk start on
  std::uint64_t offset_ = 0;  // of the next byte to read from the source
  bool ended_ = false;
  bool failed_ = false;
  bool started_ = false;
};

}  // namespace quillet
