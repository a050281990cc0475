// The folder a path names a file in, opened on its own, so that the file
// is then reached by its last name alone. A path may be longer than the
// system takes in one call (PATH_MAX); the folder is then opened piece by
// piece, each piece from the folder before it, and any file the system can
// name is reached. Only for the POSIX files of the conversion.
#pragma once

#include <string>

namespace quillet {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder of `path` and keeps the file's last name. Returns
  // false, with errno set, when the folder cannot be opened. A path ending
  // in "/" names no file: its last name is then empty.
  bool OpenFolderOf(const std::string& path);

  // The folder, for the *at() calls, and the file's name in it.
  int descriptor() const { return descriptor_; }
  const std::string& name() const { return name_; }
  // Hands the folder's descriptor over to the caller, who closes it.
  int Release();

 private:
  void Close();

  int descriptor_ = -1;
  std::string name_;
};

}  // namespace quillet
