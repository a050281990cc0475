// Pages on Windows: opened by their UTF-16 names, so that a name the ANSI
// code page cannot spell is found, and read where they lie. The handle is
// kept as a C runtime descriptor, which owns and closes it.
#include "conversion/files/page_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "conversion/files/win32/windows_path_win32.h"

namespace quillet {

namespace {

// Only a file on a disk is a page: a console, a printer port or a pipe
// could hold the conversion forever.
bool IsDiskFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

PageFile::~PageFile() {
  if (descriptor_ >= 0) ::_close(descriptor_);
}

PageOpen PageFile::Open(const std::string& path) {
  const std::wstring wide = FileApiPath(path);
  // Refused by name before any open: opening a device may already wait,
  // and a stream is no page of its own.
  if (NamesADevice(wide) || NamesAStream(wide)) return PageOpen::CannotOpen;
  // Others may go on reading, writing, renaming or deleting the page, as
  // on Linux; a program that holds the page locked keeps it from us.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PageOpen::CannotOpen;
  if (IsDiskFile(file)) descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor_ < 0) {
    CloseHandle(file);
    return PageOpen::CannotOpen;
  }
  return PageOpen::Opened;
}

std::ptrdiff_t PageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  if (!ReadFile(file, into.data(), wanted, &got, &at)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace quillet
