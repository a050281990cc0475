#include "conversion/files/page_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/files/posix/owned_descriptor_posix.h"
#include "conversion/files/posix/page_folder_posix.h"

namespace quillet {

namespace {

PageOpen Refusal(int error) {
  return error == EMFILE || error == ENFILE ? PageOpen::NoDescriptorLeft : PageOpen::CannotOpen;
}

// Whether the owner of `folder` may read the file of `status`: their own,
// or one that everybody may read.
bool FolderOwnerMayRead(int folder, const struct stat& status) {
  struct stat folder_status {};
  if (::fstat(folder, &folder_status) != 0) return false;
  return status.st_uid == folder_status.st_uid || (status.st_mode & S_IROTH) != 0;
}

}  // namespace

struct PageFile::Opened {
  OwnedDescriptor file;
  std::uint64_t size_when_opened = 0;
};

PageFile::PageFile() = default;
PageFile::~PageFile() = default;

PageOpen PageFile::Open(const PageFolder& folder) {
  opened_.reset();
  if (folder.held() == nullptr) return PageOpen::CannotOpen;
  auto opened = std::make_unique<Opened>();
  const int in = folder.held()->descriptor.get();
  const char* name = folder.page_name().c_str();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Not through a link first: what is opened then is no link, whatever
  // replaces the name afterwards.
  opened->file.Reset(::openat(in, name, kFlags | O_NOFOLLOW));
  const bool through_link = !opened->file.is_open() && errno == ELOOP;
  if (through_link) opened->file.Reset(::openat(in, name, kFlags));
  if (!opened->file.is_open()) return Refusal(errno);
  struct stat status {};
  if (::fstat(opened->file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return PageOpen::CannotOpen;
  if (through_link && !FolderOwnerMayRead(in, status)) return PageOpen::ForeignLink;
  opened->size_when_opened = static_cast<std::uint64_t>(status.st_size);
  opened_ = std::move(opened);
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (!opened_) return -1;
  for (;;) {
    ssize_t got = ::pread(opened_->file.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool PageFile::EndsAt(std::uint64_t offset) const {
  return opened_ && opened_->size_when_opened != 0 && offset >= opened_->size_when_opened;
}

}  // namespace quillet
