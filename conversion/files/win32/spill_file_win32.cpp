#include "conversion/files/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace quillet {

// _O_TEMPORARY: the file is deleted when it is closed, or when the
// process ends in any way.
bool SpillFile::Open() {
  const std::size_t slash = beside_.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : beside_.substr(0, slash + 1);
  for (unsigned attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
    char unique[64];
    std::snprintf(unique, sizeof unique, ".rows-%p-%u.part", static_cast<void*>(this), attempt);
    descriptor_ = ::_open((folder + unique).c_str(),
                          _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  return descriptor_ >= 0;
}

SpillFile::~SpillFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

bool SpillFile::Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) {
  if (descriptor_ < 0 && !Open()) return false;
  offset = size_;
  if (::_lseeki64(descriptor_, static_cast<long long>(size_), SEEK_SET) < 0) return false;
  while (!bytes.empty()) {
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool SpillFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (::_lseeki64(descriptor_, static_cast<long long>(offset), SEEK_SET) < 0) return false;
  while (!into.empty()) {
    const int got = ::_read(descriptor_, into.data(), static_cast<unsigned>(std::min<std::size_t>(into.size(), 1u << 30)));
    if (got <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace quillet
