// PNG files in tests: checked with pngcheck, and decoded and modelled as
// pictures (picture_model.h).
#pragma once

#include <string>

#include "tests/support/capture_pages.h"
#include "tests/support/picture_model.h"

namespace quillet::testing {

// pngcheck's exit status for the file at `path`: 0 when it finds no error.
int PngcheckStatus(const std::string& path);

}  // namespace quillet::testing
