#include "conversion/files/win32/page_folder_win32.h"

#include <windows.h>

#include "conversion/files/win32/windows_path_win32.h"

namespace quillet {

namespace {

// The folder part of a page's path as a path of its own: "." for the
// current folder, "C:." for a drive's current folder, and without the
// separator that ends it, except for a root.
std::string FolderPath(std::string_view folder) {
  if (folder.empty()) return ".";
  if (folder.back() == ':') return std::string(folder) + ".";
  const std::string_view without = folder.substr(0, folder.size() - 1);
  if (without.empty() || without.back() == ':' || without.back() == '\\' || without.back() == '/') {
    return std::string(folder);
  }
  return std::string(without);
}

bool IsFolder(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

PageFolder::PageFolder() = default;
PageFolder::~PageFolder() = default;

PageOpen PageFolder::Open(const std::string& page_path) {
  held_.reset();
  const PathParts parts = SplitPath(page_path);
  page_name_ = std::string(parts.name);
  // Refused by name before any open: opening a device may already wait,
  // and a stream is no page of its own.
  const std::wstring wide_page = FileApiPath(page_path);
  if (NamesADevice(wide_page) || NamesAStream(wide_page)) return PageOpen::CannotOpen;
  auto held = std::make_unique<Held>();
  // Others may go on reading and writing in the folder, and may rename or
  // remove it, as on Linux: the handle follows the folder wherever it goes,
  // so keeping it in place would guard nothing and would only make a
  // user's own rename fail while a page converts.
  held->folder.Reset(CreateFileW(FileApiPath(FolderPath(parts.folder)).c_str(), FILE_TRAVERSE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!held->folder.is_open() || !IsFolder(held->folder.get())) return PageOpen::CannotOpen;
  held_ = std::move(held);
  return PageOpen::Opened;
}

}  // namespace quillet
