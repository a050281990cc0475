#include "conversion/files/win32/page_folder_win32.h"

#include "conversion/files/win32/windows_path_win32.h"

namespace quillet {

PageFolder::PageFolder() = default;
PageFolder::~PageFolder() = default;

PageOpen PageFolder::Open(const std::string& page_path) {
  const PathParts parts = SplitPath(page_path);
  held_ = std::make_unique<Held>();
  held_->path = std::string(parts.folder);
  page_name_ = std::string(parts.name);
  return PageOpen::Opened;
}

}  // namespace quillet
