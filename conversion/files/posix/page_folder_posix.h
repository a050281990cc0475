// The page's folder on POSIX systems: an open descriptor that the page,
// the output and the spill file are opened from with the *at() calls.
#pragma once

#include "conversion/files/page_folder.h"
#include "conversion/files/posix/owned_descriptor_posix.h"

namespace quillet {

struct PageFolder::Held {
  OwnedDescriptor descriptor;
};

}  // namespace quillet
