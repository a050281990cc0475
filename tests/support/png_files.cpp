#include "tests/support/png_files.h"

#include <unistd.h>

#include "tests/support/child_process.h"

namespace quillet::testing {

int PngcheckStatus(const std::string& path) {
  const ChildRun run = RunInChild([&](std::string&) {
    execlp("pngcheck", "pngcheck", "-q", path.c_str(), static_cast<char*>(nullptr));
    return 127;  // no pngcheck: scripts/install-deps installs it
  });
  return run.exited ? run.exit_code : -1;
}

}  // namespace quillet::testing
