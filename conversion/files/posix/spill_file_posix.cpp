/*
 * Keeps bytes in a scratch file in the page's folder, appended in order and read back by offset.
 * The first Append makes the file, without a name where the system allows it, else under a
 * temporary name removed at once, so that closing the descriptor frees the space. Append gives out
 * the offset that ReadAt later takes.
 */
#include "conversion/files/spill_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "conversion/files/posix/page_folder_posix.h"
#include "conversion/files/posix/owned_descriptor_posix.h"
#include "conversion/files/posix/temporary_files_posix.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

// A named file, removed as soon as it is open: only a signal in between
// could leave it, and the name is remembered for that.
int OpenUnlinked(int folder, const std::string& beside_name) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name =
        TemporaryNameFor(beside_name, UniqueTemporaryPart(ThisProcessId(), attempt));
    const int mark = RememberTemporaryFile(folder, name);
    int descriptor = -1;
    // Stays EINTR when the process is ending and no file is made, so the loop stops instead of
    // trying another name.
    int error = EINTR;
    {
      const TemporaryFileCreation creation;
      if (creation.allowed()) {
        descriptor = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        error = errno;
        if (descriptor >= 0) ::unlinkat(folder, name.c_str(), 0);
      }
    }
    ForgetTemporaryFile(mark);
    errno = error;
    if (descriptor >= 0 || error != EEXIST) return descriptor;
  }
  return -1;
}

}  // namespace

struct SpillFile::Made {
  OwnedDescriptor file;
};

SpillFile::SpillFile(const PageFolder& folder, std::string beside, TemporaryNaming naming)
    : folder_(folder), beside_(std::move(beside)), naming_(naming) {}
SpillFile::~SpillFile() = default;

bool SpillFile::Make() {
  if (folder_.held() == nullptr) return false;
  const int folder = folder_.held()->descriptor.get();
  auto made = std::make_unique<Made>();
  const bool named = naming_ == TemporaryNaming::Always;
  if (!named) made->file.Reset(OpenAnonymousFile(folder, O_RDWR, 0600));
  // Without anonymous files here, a name.
  if (!made->file.is_open() && (named || errno == EOPNOTSUPP)) made->file.Reset(OpenUnlinked(folder, beside_));
  if (!made->file.is_open()) return false;
  // Set only on success, so the next Append after a failure tries again.
  made_ = std::move(made);
  return true;
}

bool SpillFile::Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) {
  if (!made_ && !Make()) return false;
  // With size_ at 100, appending 40 bytes gives offset 100 and leaves size_ at 140.
  offset = size_;
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(made_->file.get(), bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    // Moves on with each partial write, so after a failure the next Append starts behind the bytes
    // already stored.
    size_ += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool SpillFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (!made_) return into.empty();
  while (!into.empty()) {
    const ssize_t got = ::pread(made_->file.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Reaching the file's end before `into` is full is a failure too, not a short read.
    if (got <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace quillet
