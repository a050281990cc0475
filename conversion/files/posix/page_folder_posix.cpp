/*
 * A local Folder splits the path and opens the folder; a failed Open leaves held() null.
 */
#include "conversion/files/posix/page_folder_posix.h"

#include <cerrno>

#include "conversion/files/posix/folder_posix.h"

namespace quillet {

PageFolder::PageFolder() = default;
PageFolder::~PageFolder() = default;

PageOpen PageFolder::Open(const std::string& page_path) {
  held_.reset();
  Folder folder;
  if (!folder.OpenFolderOf(page_path)) {
    return errno == EMFILE || errno == ENFILE ? PageOpen::NoDescriptorLeft : PageOpen::CannotOpen;
  }
  page_name_ = folder.name();
  held_ = std::make_unique<Held>();
  // Release empties the local Folder, so its destructor does not close the descriptor that Held
  // now owns.
  held_->descriptor.Reset(folder.Release());
  return PageOpen::Opened;
}

}  // namespace quillet
