/*
 * Opens a regular file for binary reading and serves reads at given offsets through one
 * descriptor, closed on destruction.
 */
#include "conversion/page_file.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace quillet {

PageFile::~PageFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

PageOpen PageFile::Open(const std::string& path) {
  // In text mode the runtime would turn CR LF into LF and stop at Ctrl-Z.
  descriptor_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  struct _stat64 status {};
  if (descriptor_ < 0 || ::_fstat64(descriptor_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    return PageOpen::CannotOpen;
  }
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (::_lseeki64(descriptor_, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  // Asks for at most 1 GiB, since _read refuses counts above INT_MAX.
  int got = ::_read(descriptor_, into.data(), static_cast<unsigned>(std::min<std::size_t>(into.size(), 1u << 30)));
  return got;
}

}  // namespace quillet
