// The replacing file on Windows: UTF-16 names, and MoveFileExW, which puts
// the finished file in the target's place in one step, over an older file
// of that name. The handle is kept as a C runtime descriptor, which owns
// and closes it.
#include "conversion/files/replacing_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

#include "conversion/files/win32/windows_path_win32.h"

namespace quillet {

namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// Only a folder, a read-only file or a device in the target's place stops
// us, as it would stop creating the target itself; so does a folder that
// does not exist.
bool MayReplace(const std::string& target) {
  const std::wstring wide = FileApiPath(target);
  if (NamesADevice(wide) || NamesAStream(wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// A new file that nobody else may open until it takes the target's place.
int OpenNew(const std::string& path, DWORD& error) {
  HANDLE file = CreateFileW(FileApiPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return -1;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    DeleteFileW(FileApiPath(path).c_str());
    error = ERROR_TOO_MANY_OPEN_FILES;
  }
  return descriptor;
}

// A viewer, a virus scanner or the search indexer may hold the older file
// for a moment; a few short tries ride that out. A viewer that keeps it
// open leaves it in place, and the conversion fails.
bool PutInPlace(const std::string& from, const std::string& to) {
  const std::wstring wide_from = FileApiPath(from);
  const std::wstring wide_to = FileApiPath(to);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if (attempt == 4 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
    Sleep(20);
  }
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name beside the target that no other conversion uses, starting with a
// dot like a hidden file elsewhere. It is not marked hidden: the mark
// would stay with the file when it takes the target's place.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> serial{0};
  std::string name = target.substr(FolderOf(target).size()).substr(0, 96);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%lx-%llx-%x-%x.part", GetCurrentProcessId(),
                static_cast<unsigned long long>(GetTickCount64()), serial.fetch_add(1), attempt);
  return FolderOf(target) + "." + name + suffix;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  if (!MayReplace(target)) return false;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 16 && descriptor_ < 0 && error == ERROR_FILE_EXISTS; ++attempt) {
    temporary_ = TemporaryName(target, attempt);
    descriptor_ = OpenNew(temporary_, error);
  }
  if (descriptor_ < 0) {
    temporary_.clear();
    return false;
  }
  return true;
}

bool ReplacingFile::Store(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && !store_failed_) {
    DWORD written = 0;
    const auto now = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(HandleOf(descriptor_), bytes.data(), now, &written, nullptr) || written == 0) {
      store_failed_ = true;
    } else {
      bytes = bytes.subspan(written);
    }
  }
  return !store_failed_;
}

// A write at an offset moves the file pointer too: it is put back, so
// that later bytes are still stored at the end.
bool ReplacingFile::Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (store_failed_) return false;
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(HandleOf(descriptor_), LARGE_INTEGER{}, &end, FILE_CURRENT)) {
    store_failed_ = true;
    return false;
  }
  while (!bytes.empty() && !store_failed_) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    const auto now = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(HandleOf(descriptor_), bytes.data(), now, &written, &at) || written == 0) {
      store_failed_ = true;
    } else {
      bytes = bytes.subspan(written);
      offset += written;
    }
  }
  if (!SetFilePointerEx(HandleOf(descriptor_), end, nullptr, FILE_BEGIN)) store_failed_ = true;
  return !store_failed_;
}

FileCommit ReplacingFile::Commit() {
  const bool closed = ::_close(descriptor_) == 0;
  descriptor_ = -1;
  if (store_failed_ || !closed) return FileCommit::WriteFailed;
  if (!PutInPlace(temporary_, target_)) return FileCommit::CannotReplace;
  temporary_.clear();
  return FileCommit::Done;
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0) ::_close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) DeleteFileW(FileApiPath(temporary_).c_str());
  temporary_.clear();
  store_failed_ = false;
}

}  // namespace quillet
