#include "cli/process_setup.h"

namespace quillet {

// Windows hands a console program no closed standard handles that a file
// could take, and has no SIGPIPE.
bool PrepareProcess() { return true; }

// The C runtime opens up to 8192 files at once, more than the most jobs
// need at a few files each.
unsigned JobsTheOpenFileLimitAllows() { return ~0u; }

}  // namespace quillet
