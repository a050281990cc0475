// The page's folder on Windows: its path, which the page, the output and
// the spill file are opened under by their full names.
#pragma once

#include <string>

#include "conversion/files/page_folder.h"

namespace quillet {

struct PageFolder::Held {
  std::string path;  // UTF-8, ending in a separator, or empty for the current folder
};

}  // namespace quillet
