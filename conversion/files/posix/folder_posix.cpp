#include "conversion/files/posix/folder_posix.h"

#include <cerrno>
#include <climits>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {

// The longest piece of a folder path opened in one call, below the
// system's limit for a whole path.
constexpr std::size_t kLongestPiece = PATH_MAX - 1;

// Opens `piece` from `from` (a folder, or AT_FDCWD) as a folder to look
// names up in. O_PATH asks for no read permission, only for the search
// permission that opening the path in one call needs as well.
int OpenPiece(int from, const std::string& piece) {
  return ::openat(from, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The file's own folder is opened for reading where the user may read it:
// its entries are then synced through the same descriptor, without opening
// it a second time. A folder the user may only search is opened as above.
int OpenLastPiece(int from, const std::string& piece) {
  const int readable = ::openat(from, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable >= 0 || errno != EACCES) return readable;
  return OpenPiece(from, piece);
}

// The end of the next piece of `folder` from `start`: all that is left when
// it is short enough, else up to the last "/" within reach.
std::size_t PieceEnd(std::string_view folder, std::size_t start) {
  if (folder.size() - start <= kLongestPiece) return folder.size();
  const std::size_t slash = folder.rfind('/', start + kLongestPiece - 1);
  if (slash == std::string_view::npos || slash < start) return std::string_view::npos;
  return slash + 1;
}

int NameTooLong() {
  errno = ENAMETOOLONG;
  return -1;
}

void CloseKeepingErrno(int descriptor) {
  if (descriptor == AT_FDCWD) return;
  const int saved = errno;
  ::close(descriptor);
  errno = saved;
}

}  // namespace

Folder::~Folder() { Close(); }

void Folder::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

int Folder::Release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

bool Folder::OpenFolderOf(const std::string& path) {
  Close();
  const std::size_t slash = path.rfind('/');
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string_view folder =
      slash == std::string::npos ? std::string_view(".") : std::string_view(path).substr(0, slash + 1);
  int current = AT_FDCWD;
  for (std::size_t start = 0; start < folder.size();) {
    const std::size_t end = PieceEnd(folder, start);
    const std::string piece = end == std::string_view::npos ? std::string() : std::string(folder.substr(start, end - start));
    const int next = end == std::string_view::npos ? NameTooLong()
                     : end == folder.size()        ? OpenLastPiece(current, piece)
                                                   : OpenPiece(current, piece);
    CloseKeepingErrno(current);
    if (next < 0) return false;
    current = next;
    start = end;
  }
  descriptor_ = current;
  return true;
}

}  // namespace quillet
