#include "conversion/files/replacing_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/files/posix/page_folder_posix.h"
#include "conversion/files/posix/temporary_files_posix.h"
#include "conversion/files/temporary_name.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// What stands in the target's place when the conversion starts.
struct Target {
  bool may_replace = false;
  bool exists = false;
  struct stat status {};
};

// A link in the target's place is replaced, so only a real folder or a
// file the user may not write stops us, as it would stop opening it.
Target LookAtTarget(int folder, const std::string& name) {
  Target target;
  if (::fstatat(folder, name.c_str(), &target.status, AT_SYMLINK_NOFOLLOW) != 0) {
    target.may_replace = errno == ENOENT;
    return target;
  }
  target.exists = true;
  if (S_ISDIR(target.status.st_mode)) return target;
  target.may_replace = S_ISLNK(target.status.st_mode) || ::faccessat(folder, name.c_str(), W_OK, 0) == 0;
  return target;
}

// The process's own ids do not change while it converts: asked once, not
// for every page.
struct OwnIds {
  uid_t user = ::geteuid();
  gid_t group = ::getegid();
};

const OwnIds& Own() {
  static const OwnIds ids;
  return ids;
}

// A file that is replaced passes on its owner and group, where the process
// may give them (root may; a user only a group of their own), and its
// permission bits, never those that make a program run as its owner.
void KeepOwnerAndModeOf(const Target& target, int descriptor) {
  if (!target.exists || !S_ISREG(target.status.st_mode)) return;
  const struct stat& status = target.status;
  if (status.st_uid != Own().user || status.st_gid != Own().group) {
    if (::fchown(descriptor, status.st_uid, status.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0) {
      // The new file stays the process's own.
    }
  }
  ::fchmod(descriptor, status.st_mode & 0777);
}

// A hidden name beside the target, remembered before it exists so that a
// signal that ends the process removes it. Calls `make` with each name
// until it succeeds or fails for another reason than a name taken.
template <typename Make>
int UnderTemporaryName(int folder, const std::string& name, std::string& temporary, int& mark, Make make) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryNameFor(name, UniqueTemporaryPart(ThisProcessId(), attempt));
    mark = RememberTemporaryFile(folder, temporary);
    int made = -1;
    {
      const TemporaryFileCreation creation;
      errno = EINTR;
      if (creation.allowed()) made = make(temporary);
    }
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
// reported converted keeps its output through a power cut. The folder is
// held open for reading where the user may read it; a folder the process
// may write but not read has its whole file system synced instead.
bool EntriesReachTheDisk(int folder) {
  if (::fsync(folder) == 0) return true;
  if (errno != EBADF) return Synced(-1);
  ::sync();
  return true;
}

}  // namespace

// A file without a name in its folder gets one only when it is complete,
// so that nothing is left behind, whatever ends the process; elsewhere it
// has a hidden name, remembered so that a signal removes it.
struct ReplacingFile::Written {
  ~Written() { Discard(); }
  void Discard();
  FileCommit CommitNamed();
  FileCommit CommitAnonymous();

  int descriptor = -1;
  bool store_failed = false;
  // The target is reached through the page's folder, which its owner
  // keeps open: the folder and the target's name in it.
  int folder = -1;
  std::string name;
  // Whether a file stood in the target's place when this one was created:
  // a link cannot take its place, so the file goes there by a rename.
  bool replaces = false;
  Durability durability = Durability::Synced;
  // The temporary file's name, empty while it has none, and the mark that
  // lets a signal remove it.
  std::string temporary;
  int temporary_mark = -1;
};

ReplacingFile::ReplacingFile() = default;
ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::Create(const PageFolder& folder, const std::string& name, TemporaryNaming naming,
                           Durability durability) {
  written_.reset();
  out_of_descriptors_ = false;
  if (folder.held() == nullptr) return false;
  const Target target = LookAtTarget(folder.held()->descriptor.get(), name);
  if (!target.may_replace) return false;
  written_ = std::make_unique<Written>();
  Written& written = *written_;
  written.name = name;
  written.folder = folder.held()->descriptor.get();
  written.replaces = target.exists;
  written.durability = durability;
  // 0666 less the umask, like any newly created file.
  const bool named = naming == TemporaryNaming::Always;
  if (!named) written.descriptor = OpenAnonymousFile(written.folder, O_WRONLY, 0666);
  if (written.descriptor < 0 && (named || errno == EOPNOTSUPP)) {
    written.descriptor = OpenNamed(written.folder, written.name, written.temporary, written.temporary_mark);
  }
  if (written.descriptor < 0) {
    const int error = errno;
    written_.reset();
    out_of_descriptors_ = OutOfDescriptors(error);
    return false;
  }
  KeepOwnerAndModeOf(target, written.descriptor);
  return true;
}

bool ReplacingFile::Store(std::span<const std::uint8_t> bytes) {
  if (!written_) return false;
  while (!bytes.empty() && !written_->store_failed) {
    auto count = ::write(written_->descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written_->store_failed = true;
    } else {
      bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
  }
  return !written_->store_failed;
}

bool ReplacingFile::Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!written_) return false;
  while (!bytes.empty() && !written_->store_failed) {
    auto count = ::pwrite(written_->descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written_->store_failed = true;
    } else {
      bytes = bytes.subspan(static_cast<std::size_t>(count));
      offset += static_cast<std::uint64_t>(count);
    }
  }
  return !written_->store_failed;
}

FileCommit ReplacingFile::Commit() {
  FileCommit outcome = FileCommit::WriteFailed;
  if (written_ && !written_->store_failed) {
    const bool synced = written_->durability == Durability::Synced;
    if (!synced || DataReachesTheDisk(written_->descriptor)) {
      outcome = written_->temporary.empty() ? written_->CommitAnonymous() : written_->CommitNamed();
    }
    if (outcome == FileCommit::Done && synced && !EntriesReachTheDisk(written_->folder)) {
      outcome = FileCommit::WriteFailed;
    }
  }
  written_.reset();
  return outcome;
}

FileCommit ReplacingFile::Written::CommitNamed() {
  const bool closed = ::close(descriptor) == 0;
  descriptor = -1;
  if (!closed) return FileCommit::WriteFailed;
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return FileCommit::CannotReplace;
  ForgetTemporaryFile(temporary_mark);
  temporary_mark = -1;
  temporary.clear();
  return FileCommit::Done;
}

FileCommit ReplacingFile::Written::CommitAnonymous() {
  // A new file gets its own name at once, so no other name ever exists.
  if (!replaces) {
    if (LinkAs(descriptor, folder, name) == 0) {
      const bool closed = ::close(descriptor) == 0;
      descriptor = -1;
      if (closed) return FileCommit::Done;
      ::unlinkat(folder, name.c_str(), 0);
      return FileCommit::WriteFailed;
    }
    // Another file took the name meanwhile: it is replaced like one that
    // was there from the start.
    if (errno != EEXIST) return FileCommit::CannotReplace;
  }
  // A link cannot take the place of an existing file, a rename can: the
  // file gets a temporary name for that instant.
  const int linked = UnderTemporaryName(folder, name, temporary, temporary_mark, [this](const std::string& link_name) {
    return LinkAs(descriptor, folder, link_name);
  });
  if (linked < 0) return FileCommit::CannotReplace;
  return CommitNamed();
}

void ReplacingFile::Written::Discard() {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
  if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
  ForgetTemporaryFile(temporary_mark);
  temporary_mark = -1;
  temporary.clear();
}

}  // namespace quillet
