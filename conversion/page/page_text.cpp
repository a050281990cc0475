#include "conversion/page/page_text.h"

#include <algorithm>
#include <cstring>

namespace quillet {

std::ptrdiff_t MemoryPage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::size_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

namespace {

std::size_t WholeMargins(std::size_t size) {
  const std::size_t margins = std::max<std::size_t>(1, (size + PageChunks::kMargin - 1) / PageChunks::kMargin);
  return std::min(margins * PageChunks::kMargin, PageChunks::kChunkSize);
}

}  // namespace

// The buffer may hold an earlier page: only the margin before the
// first piece must be cleared, for it holds no page bytes.
PageChunks::PageChunks(PageSource& source, std::size_t chunk_size)
    : source_(source),
      chunk_size_(WholeMargins(chunk_size)),
      buffer_(ThreadBuffer::PageText, chunk_size_ + 3 * kMargin) {
  std::memset(buffer_.data(), 0, kMargin);
}

// Reads until the chunk and the look-ahead margin after it are full, the
// page ends, or its next bytes are still to come.
void PageChunks::Fill() {
  std::uint8_t* chunk = buffer_.data() + kMargin;
  const std::size_t wanted = chunk_size_ + kMargin;
  while (!ended_ && filled_ < wanted) {
    const std::size_t asked = wanted - filled_;
    std::ptrdiff_t got = source_.ReadAt(offset_, std::span(chunk + filled_, asked));
    if (got == PageSource::kBytesToCome) {
      waiting_ = true;
      return;
    }
    if (got <= 0) {
      failed_ = got < 0;
      ended_ = true;
      break;
    }
    offset_ += static_cast<std::uint64_t>(got);
    filled_ += static_cast<std::size_t>(got);
    // A small page fits into one read: asking again only to be told that
    // it ended is a system call per page.
    ended_ = static_cast<std::size_t>(got) < asked && source_.EndsAt(offset_);
  }
  // The reader reads whole blocks, and one byte beyond, past the page's
  // last byte: clearing two margins there is enough, and costs nothing
  // next to clearing the rest of the chunk for every short page.
  std::memset(chunk + filled_, 0, std::min(buffer_.size() - kMargin - filled_, 2 * kMargin));
}

bool PageChunks::Next(PagePiece& piece) {
  std::uint8_t* chunk = buffer_.data() + kMargin;
  if (!advanced_) {
    if (started_) {
      if (filled_ <= chunk_size_) return false;
      // Keep the chunk's last bytes before it, and move the look-ahead to
      // its start.
      std::memcpy(buffer_.data(), chunk + chunk_size_ - kMargin, kMargin);
      filled_ -= chunk_size_;
      std::memmove(chunk, chunk + chunk_size_, filled_);
    }
    started_ = true;
    advanced_ = true;
  }
  waiting_ = false;
  Fill();
  if (waiting_) return false;
  advanced_ = false;
  if (filled_ == 0) return false;
  piece.data = chunk;
  piece.size = std::min(filled_, chunk_size_);
  piece.ahead = filled_ - piece.size;
  return true;
}

}  // namespace quillet
