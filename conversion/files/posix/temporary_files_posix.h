// The temporary files that conversions under way have on disk, and how
// they are made. Only for the POSIX files of the conversion, and for the
// start-up of quillet-convert.
//
// A temporary file has no name while it is written where the file system
// allows it (Linux's O_TMPFILE): nothing is left behind, whatever ends the
// process. Elsewhere it is a hidden name beside the target, which is
// remembered here so that a signal that ends the process removes it first.
#pragma once

#include <cstdint>
#include <string>

#include <csignal>

#include <sys/types.h>

namespace quillet {

// Makes SIGINT, SIGTERM and SIGHUP remove the named temporary files of the
// conversions under way before they end the process as they would have
// without. A signal that is ignored stays ignored. Call once, at start-up,
// before any conversion starts.
void RemoveTemporaryFilesOnSignals();

// The process's id, for the unique part of temporary names (temporary_name.h):
// asked of the system once, not for every file.
std::uint64_t ThisProcessId();

// Remembers that `name` in the folder `folder` is a temporary file, before
// it is created. Returns the mark to forget it by, or -1 when too many are
// remembered already; the file then stays unprotected.
int RememberTemporaryFile(int folder, const std::string& name);
// Forgets a mark of RememberTemporaryFile, once the file is gone or has
// become the target. -1 is no mark.
void ForgetTemporaryFile(int mark);

// Held by a thread while it creates a remembered file. The signal's
// handler, which may run on any other thread, waits until no such file is
// half made before it removes the remembered ones, and no file is made
// once it has started: otherwise a file created on one thread just after
// the handler's removal on another would be left behind. The thread
// itself takes none of the signals meanwhile.
class TemporaryFileCreation {
 public:
  TemporaryFileCreation();
  ~TemporaryFileCreation();
  TemporaryFileCreation(const TemporaryFileCreation&) = delete;
  TemporaryFileCreation& operator=(const TemporaryFileCreation&) = delete;

  // False once the process is ending: the file must not be made.
  bool allowed() const { return allowed_; }

 private:
  sigset_t kept_mask_;
  bool allowed_ = false;
};

// A file without a name in `folder`, opened for `access` (O_WRONLY or
// O_RDWR) with the permission bits `mode` less the umask. Fails with
// EOPNOTSUPP where the file system or the kernel has no such files.
int OpenAnonymousFile(int folder, int access, mode_t mode);

}  // namespace quillet
