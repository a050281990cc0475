/*
 * Serves a page's bytes in order, from memory or as chunks out of one reused buffer. Each Next
 * call moves the look-ahead to the front, has Fill top it up from the source and returns a piece
 * pointing into that buffer, valid only until the following call. The page ends at a read of zero
 * or less, or just before the first 0x1A byte.
 */
#include "conversion/page_text.h"

#include <algorithm>
#include <cstring>

namespace quillet {

std::ptrdiff_t MemoryPage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::size_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

PageChunks::PageChunks(PageSource& source) : source_(source), buffer_(source.chunk_buffer()) {
  buffer_.assign(kChunkSize + 3 * kMargin, 0);
}

// Reads until the chunk and the look-ahead margin after it are full, or the
// page ends.
void PageChunks::Fill() {
  std::uint8_t* chunk = buffer_.data() + kMargin;
  const std::size_t wanted = kChunkSize + kMargin;
  while (!ended_ && filled_ < wanted) {
    std::ptrdiff_t got = source_.ReadAt(offset_, std::span(chunk + filled_, wanted - filled_));
    if (got <= 0) {
      failed_ = got < 0;
      ended_ = true;
      break;
    }
    offset_ += static_cast<std::uint64_t>(got);
    const void* eof_mark = std::memchr(chunk + filled_, 0x1A, static_cast<std::size_t>(got));
    if (eof_mark) {
      filled_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(eof_mark) - chunk);
      ended_ = true;
    } else {
      filled_ += static_cast<std::size_t>(got);
    }
  }
  // Leaves at least kMargin zero bytes after the data, wiping what an earlier chunk left there.
  std::memset(chunk + filled_, 0, buffer_.size() - kMargin - filled_);
}

bool PageChunks::Next(PagePiece& piece) {
  std::uint8_t* chunk = buffer_.data() + kMargin;
  if (started_) {
    // Fill stops short of the look-ahead only when the page has ended, so nothing beyond the chunk
    // means it was the last.
    if (filled_ <= kChunkSize) return false;
    // Keep the chunk's last bytes before it, and move the look-ahead to
    // its start.
    std::memcpy(buffer_.data(), chunk + kChunkSize - kMargin, kMargin);
    filled_ -= kChunkSize;
    std::memmove(chunk, chunk + kChunkSize, filled_);
  }
  started_ = true;
  Fill();
  if (filled_ == 0) return false;
  piece.data = chunk;
  piece.size = std::min(filled_, kChunkSize);
  piece.ahead = filled_ - piece.size;
  return true;
}

}  // namespace quillet
