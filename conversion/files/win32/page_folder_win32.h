// The page's folder on Windows: a handle on the folder itself, that the
// page, the output and the spill file are opened in by their names alone
// (folder_relative_win32.h).
#pragma once

#include "conversion/files/page_folder.h"
#include "conversion/files/win32/owned_handle_win32.h"

namespace quillet {

struct PageFolder::Held {
  OwnedHandle folder;
};

}  // namespace quillet
