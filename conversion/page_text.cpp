#include "conversion/page_text.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillet {

std::ptrdiff_t MemoryPage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::size_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

#ifdef _WIN32

PageFile::~PageFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

PageOpen PageFile::Open(const std::string& path) {
  descriptor_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  struct _stat64 status {};
  if (descriptor_ < 0 || ::_fstat64(descriptor_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    return PageOpen::CannotOpen;
  }
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (::_lseeki64(descriptor_, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  int got = ::_read(descriptor_, into.data(), static_cast<unsigned>(std::min<std::size_t>(into.size(), 1u << 30)));
  return got;
}

#else

PageFile::~PageFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

PageOpen PageFile::Open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
    return PageOpen::CannotOpen;
  }
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  for (;;) {
    ssize_t got = ::pread(descriptor_, into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

#endif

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
  std::memset(chunk + filled_, 0, buffer_.size() - kMargin - filled_);
}

bool PageChunks::Next(PagePiece& piece) {
  std::uint8_t* chunk = buffer_.data() + kMargin;
  if (started_) {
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
