// Pages on Windows: opened by their UTF-16 names in the folder held open,
// so that a name the ANSI code page cannot spell is found, and read where
// they lie.
#include "conversion/files/page_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "conversion/files/win32/folder_relative_win32.h"
#include "conversion/files/win32/owned_handle_win32.h"
#include "conversion/files/win32/page_folder_win32.h"

namespace quillet {

namespace {

// Only a file on a disk is a page: a console, a printer port or a pipe
// could hold the conversion forever. `size` takes the size of one.
bool IsDiskFile(HANDLE file, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return true;
}

}  // namespace

struct PageFile::Opened {
  OwnedHandle file;
  std::uint64_t size_when_opened = 0;
};

PageFile::PageFile() = default;
PageFile::~PageFile() = default;

PageOpen PageFile::Open(const PageFolder& folder) {
  opened_.reset();
  if (folder.held() == nullptr) return PageOpen::CannotOpen;
  auto opened = std::make_unique<Opened>();
  // Others may go on reading, writing, renaming or deleting the page, as
  // on Linux; a program that holds the page locked keeps it from us. A
  // folder in the page's place is refused by the open itself.
  opened->file.Reset(OpenInFolder(folder.held()->folder.get(), folder.page_name(),
                                  {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                   FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY}));
  if (!opened->file.is_open() || !IsDiskFile(opened->file.get(), opened->size_when_opened)) {
    return PageOpen::CannotOpen;
  }
  opened_ = std::move(opened);
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (!opened_) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  if (!ReadFile(opened_->file.get(), into.data(), wanted, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<std::ptrdiff_t>(got);
}

bool PageFile::EndsAt(std::uint64_t offset) const {
  return opened_ && opened_->size_when_opened != 0 && offset >= opened_->size_when_opened;
}

}  // namespace quillet
