#include "conversion/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

int OpenNew(const std::string& path) {
  // 0666 less the umask, like any newly created file.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}
ssize_t WriteSome(int fd, const std::uint8_t* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int CloseFile(int fd) { return ::close(fd); }
// A link in the target's place is replaced, so only a real folder or a
// file the user may not write stops us, as it would stop opening it.
bool MayReplace(const std::string& target) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT;
  if (S_ISDIR(status.st_mode)) return false;
  return S_ISLNK(status.st_mode) || ::access(target.c_str(), W_OK) == 0;
}
// A bitmap that is replaced keeps the permissions it had.
void KeepModeOf(const std::string& target, int fd) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::fchmod(fd, status.st_mode & 07777);
}
int ReplaceWith(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name beside the target, short enough for any file system.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> serial{0};
  std::string name = target.substr(FolderOf(target).size()).substr(0, 96);
  auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%llx-%x-%x.part", stamp, serial.fetch_add(1), attempt);
  return FolderOf(target) + "." + name + suffix;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  if (!MayReplace(target)) return false;
  for (unsigned attempt = 0; attempt < 16 && descriptor_ < 0; ++attempt) {
    temporary_ = TemporaryName(target, attempt);
    descriptor_ = OpenNew(temporary_);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) {
    temporary_.clear();
    return false;
  }
  KeepModeOf(target, descriptor_);
  return true;
}

bool ReplacingFile::Store(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !store_failed_) {
    auto written = WriteSome(descriptor_, bytes.data(), bytes.size());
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
  const bool closed = CloseFile(descriptor_) == 0;
  descriptor_ = -1;
  if (store_failed_ || !closed) return FileCommit::WriteFailed;
  if (ReplaceWith(temporary_, target_) != 0) return FileCommit::CannotReplace;
  temporary_.clear();
  return FileCommit::Done;
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0) CloseFile(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  store_failed_ = false;
}

}  // namespace quillet
