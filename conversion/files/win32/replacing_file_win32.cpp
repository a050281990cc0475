// The replacing file on Windows: made in the page's folder held open, by
// its UTF-16 name, and given the target's name through its own handle,
// over an older file of that name, in one step. Windows has no files
// without a name, so the temporary file is always named; until it is
// complete it is marked for deletion, so that the system removes it
// however the process ends.
#include "conversion/files/replacing_file.h"

#include <windows.h>

#include "conversion/files/win32/commit_gate_win32.h"
#include "conversion/files/win32/folder_relative_win32.h"
#include "conversion/files/win32/owned_handle_win32.h"
#include "conversion/files/win32/page_folder_win32.h"
#include "conversion/files/win32/windows_path_win32.h"
#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

constexpr unsigned kNameAttempts = 16;

// Only a folder, a read-only file or a device in the target's place stops
// us, as it would stop creating the target itself. A link in its place is
// looked at, not followed: it is replaced.
bool MayReplace(HANDLE folder, const std::string& name) {
  if (!IsLeafName(name) || NamesADevice(WideFromUtf8(name))) return false;
  OwnedHandle target;
  target.Reset(OpenInFolder(folder, name,
                            {0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                             FILE_OPEN_REPARSE_POINT}));
  if (!target.is_open()) return GetLastError() == ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(target.get(), &information) &&
         (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// A new file that nobody else may open until it takes the target's place.
HANDLE OpenNew(HANDLE folder, const std::string& name) {
  return OpenInFolder(folder, name, {GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE});
}

// Marked, the file is deleted when its last handle closes: when the
// process ends, even killed, before the file is complete.
bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The file written is the one renamed: through its own handle, to a name
// in the folder held open. A viewer, a virus scanner or the search indexer
// may hold the older file for a moment; a few short tries ride that out. A
// viewer that keeps it open leaves it in place, and the conversion fails.
bool PutInPlace(HANDLE file, HANDLE folder, const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    if (RenameInFolder(file, folder, name)) return true;
    const DWORD error = GetLastError();
    if (attempt == 4 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
    Sleep(20);
  }
}

// A name beside the target that no other conversion uses, starting with a
// dot like a hidden file elsewhere. It is not marked hidden: the mark
// would stay with the file when it takes the target's place.
std::string TemporaryNameBeside(const std::string& target, unsigned attempt) {
  return TemporaryNameFor(target, UniqueTemporaryPart(GetCurrentProcessId(), attempt));
}

}  // namespace

struct ReplacingFile::Written {
  ~Written() { Discard(); }
  void Discard();

  HANDLE folder = INVALID_HANDLE_VALUE;  // held by the PageFolder
  std::string target;
  // The temporary file's name, empty once it has taken the target's place.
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
  const HANDLE held = folder.held()->folder.get();
  if (!MayReplace(held, name)) return false;
  written_ = std::make_unique<Written>();
  Written& written = *written_;
  written.folder = held;
  written.target = name;
  written.durability = durability;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < kNameAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
    written.temporary = TemporaryNameBeside(name, attempt);
    written.file.Reset(OpenNew(held, written.temporary));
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
  const bool synced = written.durability == Durability::Synced;
  // The bytes reach the disk before the file takes the target's place.
  const bool flushed = !written.store_failed && (!synced || FlushFileBuffers(written.file.get()));
  FileCommit outcome = FileCommit::Done;
  {
    const CommitPassage passage;
    if (!flushed || (written.marked_for_deletion && !MarkForDeletion(written.file.get(), false))) {
      outcome = FileCommit::WriteFailed;
    } else if (!PutInPlace(written.file.get(), written.folder, written.target)) {
      outcome = FileCommit::CannotReplace;
    } else {
      written.temporary.clear();
      // Flushed once more under its new name, the file's entry in the
      // folder is on the disk too, as MoveFileExW's write-through would
      // have it: a page reported converted keeps its output through a
      // power cut.
      if (synced && !FlushFileBuffers(written.file.get())) outcome = FileCommit::WriteFailed;
    }
    if (!written.file.Close()) outcome = FileCommit::WriteFailed;
  }
  written_.reset();
  return outcome;
}

// A temporary file still marked is gone with its handle; one the file
// system could not mark, or that failed to take the target's place, is
// removed by its name.
void ReplacingFile::Written::Discard() {
  file.Reset(INVALID_HANDLE_VALUE);
  if (!temporary.empty()) DeleteInFolder(folder, temporary);
  temporary.clear();
}

}  // namespace quillet
