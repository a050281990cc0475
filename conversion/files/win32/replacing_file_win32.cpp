// The replacing file on Windows: UTF-16 names, and MoveFileExW, which puts
// the finished file in the target's place in one step, over an older file
// of that name. Windows has no files without a name, so the temporary
// file is always named; until it is complete it is marked for deletion,
// so that the system removes it however the process ends.
#include "conversion/files/replacing_file.h"

#include <windows.h>

#include "conversion/files/win32/commit_gate_win32.h"
#include "conversion/files/win32/owned_handle_win32.h"
#include "conversion/files/win32/page_folder_win32.h"
#include "conversion/files/win32/windows_path_win32.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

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
HANDLE OpenNew(const std::string& path) {
  return CreateFileW(FileApiPath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Marked, the file is deleted when its last handle closes: when the
// process ends, even killed, before the file is complete.
bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A viewer, a virus scanner or the search indexer may hold the older file
// for a moment; a few short tries ride that out. A viewer that keeps it
// open leaves it in place, and the conversion fails.
bool PutInPlace(const std::string& from, const std::string& to) {
  const std::wstring wide_from = FileApiPath(from);
  const std::wstring wide_to = FileApiPath(to);
  for (int attempt = 0;; ++attempt) {
    // Write-through: the move is on the disk when it returns, so a page
    // reported converted keeps its output through a power cut.
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (attempt == 4 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
    Sleep(20);
  }
}

// A name beside the target that no other conversion uses, starting with a
// dot like a hidden file elsewhere. It is not marked hidden: the mark
// would stay with the file when it takes the target's place.
std::string TemporaryPathFor(const std::string& target, unsigned attempt) {
  const PathParts parts = SplitPath(target);
  return std::string(parts.folder) + TemporaryNameFor(parts.name, UniqueTemporaryPart(GetCurrentProcessId(), attempt));
}

}  // namespace

struct ReplacingFile::Written {
  ~Written() { Discard(); }
  void Discard();

  std::string target;
  // The temporary file's path, empty once it has taken the target's place.
  std::string temporary;
  OwnedHandle file;
  bool marked_for_deletion = false;
  bool store_failed = false;
  Durability durability = Durability::Synced;
};

ReplacingFile::ReplacingFile() = default;
ReplacingFile::~ReplacingFile() = default;

bool ReplacingFile::Create(const PageFolder& folder, const std::string& name, TemporaryNaming,
                           Durability durability) {
  written_.reset();
  out_of_descriptors_ = false;
  if (folder.held() == nullptr) return false;
  const std::string target = folder.held()->path + name;
  if (!MayReplace(target)) return false;
  written_ = std::make_unique<Written>();
  Written& written = *written_;
  written.target = target;
  written.durability = durability;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < kNameAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
    written.temporary = TemporaryPathFor(target, attempt);
    written.file.Reset(OpenNew(written.temporary));
    error = written.file.is_open() ? ERROR_SUCCESS : GetLastError();
  }
  // A file system that cannot mark files keeps the temporary name, which
  // Discard removes on every failure the process lives through.
  if (written.file.is_open()) written.marked_for_deletion = MarkForDeletion(written.file.get(), true);
  if (!written.file.is_open()) {
    written.temporary.clear();
    written_.reset();
    return false;
  }
  return true;
}

bool ReplacingFile::Store(std::span<const std::uint8_t> bytes) {
  if (!written_) return false;
  while (!bytes.empty() && !written_->store_failed) {
    DWORD count = 0;
    const auto now = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(written_->file.get(), bytes.data(), now, &count, nullptr) || count == 0) {
      written_->store_failed = true;
    } else {
      bytes = bytes.subspan(count);
    }
  }
  return !written_->store_failed;
}

// A write at an offset moves the file pointer too: it is put back, so
// that later bytes are still stored at the end.
bool ReplacingFile::Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!written_ || written_->store_failed) return false;
  Written& written = *written_;
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(written.file.get(), LARGE_INTEGER{}, &end, FILE_CURRENT)) {
    written.store_failed = true;
    return false;
  }
  while (!bytes.empty() && !written.store_failed) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    const auto now = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(written.file.get(), bytes.data(), now, &count, &at) || count == 0) {
      written.store_failed = true;
    } else {
      bytes = bytes.subspan(count);
      offset += count;
    }
  }
  if (!SetFilePointerEx(written.file.get(), end, nullptr, FILE_BEGIN)) written.store_failed = true;
  return !written.store_failed;
}

FileCommit ReplacingFile::Commit() {
  if (!written_) return FileCommit::WriteFailed;
  Written& written = *written_;
  // The bytes reach the disk before the file takes the target's place.
  const bool flushed =
      !written.store_failed && (written.durability == Durability::Unsynced || FlushFileBuffers(written.file.get()));
  FileCommit outcome = FileCommit::Done;
  {
    const CommitPassage passage;
    const bool kept = flushed && (!written.marked_for_deletion || MarkForDeletion(written.file.get(), false));
    const bool closed = written.file.Close();
    if (!kept || !closed) {
      outcome = FileCommit::WriteFailed;
    } else if (!PutInPlace(written.temporary, written.target)) {
      outcome = FileCommit::CannotReplace;
    } else {
      written.temporary.clear();
    }
  }
  written_.reset();
  return outcome;
}

void ReplacingFile::Written::Discard() {
  file.Reset(INVALID_HANDLE_VALUE);
  if (!temporary.empty()) DeleteFileW(FileApiPath(temporary).c_str());
  temporary.clear();
}

}  // namespace quillet
