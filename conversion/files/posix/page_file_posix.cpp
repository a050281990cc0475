#include "conversion/files/page_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/files/posix/folder_posix.h"

namespace quillet {

namespace {

PageOpen Refusal(int error) {
  return error == EMFILE || error == ENFILE ? PageOpen::NoDescriptorLeft : PageOpen::CannotOpen;
}

}  // namespace

PageFile::~PageFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

PageOpen PageFile::Open(const std::string& path) {
  // Through its folder, so that a path longer than the system takes in
  // one call opens all the same.
  Folder folder;
  if (!folder.OpenFolderOf(path)) return Refusal(errno);
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  descriptor_ = ::openat(folder.descriptor(), folder.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) return Refusal(errno);
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return PageOpen::CannotOpen;
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  for (;;) {
    ssize_t got = ::pread(descriptor_, into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace quillet
