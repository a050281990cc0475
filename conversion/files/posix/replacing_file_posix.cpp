#include "conversion/files/replacing_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/files/posix/folder_posix.h"
#include "conversion/files/posix/temporary_files_posix.h"
#include "conversion/files/temporary_name.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// A link in the target's place is replaced, so only a real folder or a
// file the user may not write stops us, as it would stop opening it.
bool MayReplace(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) return false;
  return S_ISLNK(status.st_mode) || ::faccessat(folder, name.c_str(), W_OK, 0) == 0;
}

// A file that is replaced passes on its owner and group, where the process
// may give them (root may; a user only a group of their own), and its
// permission bits, never those that make a program run as its owner.
void KeepOwnerAndModeOf(int folder, const std::string& name, int descriptor) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) return;
  if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
    if (::fchown(descriptor, status.st_uid, status.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0) {
      // The new file stays the process's own.
    }
  }
  ::fchmod(descriptor, status.st_mode & 0777);
}

// A file without a name in `folder`: it gets one only when it is complete,
// so that nothing is left behind, whatever ends the process. Fails with
// EOPNOTSUPP where the file system or the kernel has no such files.
int OpenAnonymous(int folder) {
  if (NamedTemporaryFilesOnly()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // 0666 less the umask, like any newly created file.
  const int descriptor = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // A kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
  if (descriptor < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return descriptor;
}

// A hidden name beside the target, remembered before it exists so that a
// signal that ends the process removes it. Calls `make` with each name
// until it succeeds or fails for another reason than a name taken.
template <typename Make>
int UnderTemporaryName(int folder, const std::string& name, std::string& temporary, int& mark, Make make) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(name, UniqueTemporaryPart(attempt));
    mark = RememberTemporaryFile(folder, temporary);
    const int made = make(temporary);
    if (made >= 0) return made;
    const int error = errno;
    ForgetTemporaryFile(mark);
    mark = -1;
    temporary.clear();
    errno = error;
    if (error != EEXIST) break;
  }
  return -1;
}

int OpenNamed(int folder, const std::string& name, std::string& temporary, int& mark) {
  return UnderTemporaryName(folder, name, temporary, mark, [folder](const std::string& temporary_name) {
    return ::openat(folder, temporary_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  });
}

// Gives the anonymous file `descriptor` the name `name` in `folder`.
int LinkAs(int descriptor, int folder, const std::string& name) {
  char own_path[64];
  std::snprintf(own_path, sizeof own_path, "/proc/self/fd/%d", descriptor);
  if (::linkat(AT_FDCWD, own_path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc, a process that may search every folder links the
  // descriptor itself.
  return ::linkat(descriptor, "", folder, name.c_str(), AT_EMPTY_PATH);
}

// A file system that cannot sync at all says so with EINVAL: there is no
// surer way to write to it.
bool Synced(int result) { return result == 0 || errno == EINVAL; }

// The file's bytes on the disk before it takes the target's place: a power
// cut must not leave a new name on a file whose data never arrived.
bool DataReachesTheDisk(int descriptor) { return Synced(::fdatasync(descriptor)); }

// The folder's entries on the disk after the file took its place: a page
// reported converted keeps its output through a power cut. A folder the
// process may write but not read has its whole file system synced instead.
bool EntriesReachTheDisk(int folder) {
  const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) {
    ::sync();
    return true;
  }
  const bool synced = Synced(::fsync(readable));
  ::close(readable);
  return synced;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  out_of_descriptors_ = false;
  target_ = target;
  Folder folder;
  if (!folder.OpenFolderOf(target)) {
    out_of_descriptors_ = OutOfDescriptors(errno);
    return false;
  }
  if (!MayReplace(folder.descriptor(), folder.name())) return false;
  name_ = folder.name();
  folder_ = folder.Release();
  descriptor_ = OpenAnonymous(folder_);
  if (descriptor_ < 0 && errno == EOPNOTSUPP) descriptor_ = OpenNamed(folder_, name_, temporary_, temporary_mark_);
  if (descriptor_ < 0) {
    const int error = errno;
    Discard();
    out_of_descriptors_ = OutOfDescriptors(error);
    return false;
  }
  KeepOwnerAndModeOf(folder_, name_, descriptor_);
  return true;
}

bool ReplacingFile::Store(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !store_failed_) {
    auto written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      store_failed_ = true;
    } else {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }
  return !store_failed_;
}

FileCommit ReplacingFile::Commit() {
  FileCommit outcome = FileCommit::WriteFailed;
  if (!store_failed_ && descriptor_ >= 0 && DataReachesTheDisk(descriptor_)) {
    outcome = temporary_.empty() ? CommitAnonymous() : CommitNamed();
    if (outcome == FileCommit::Done && !EntriesReachTheDisk(folder_)) outcome = FileCommit::WriteFailed;
  }
  Discard();
  return outcome;
}

FileCommit ReplacingFile::CommitNamed() {
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
  if (!closed) return FileCommit::WriteFailed;
  if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return FileCommit::CannotReplace;
  ForgetTemporaryFile(temporary_mark_);
  temporary_mark_ = -1;
  temporary_.clear();
  return FileCommit::Done;
}

FileCommit ReplacingFile::CommitAnonymous() {
  // A new file gets its own name at once, so no other name ever exists.
  if (LinkAs(descriptor_, folder_, name_) == 0) {
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    if (closed) return FileCommit::Done;
    ::unlinkat(folder_, name_.c_str(), 0);
    return FileCommit::WriteFailed;
  }
  if (errno != EEXIST) return FileCommit::CannotReplace;
  // A link cannot take the place of an existing file, a rename can: the
  // file gets a temporary name for that instant.
  const int descriptor = descriptor_;
  const int folder = folder_;
  const int linked = UnderTemporaryName(folder_, name_, temporary_, temporary_mark_,
                                        [&](const std::string& name) { return LinkAs(descriptor, folder, name); });
  if (linked < 0) return FileCommit::CannotReplace;
  return CommitNamed();
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  ForgetTemporaryFile(temporary_mark_);
  temporary_mark_ = -1;
  temporary_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  store_failed_ = false;
}

}  // namespace quillet
