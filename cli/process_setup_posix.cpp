#include "cli/process_setup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "conversion/batch/conversions_ahead.h"
#include "conversion/files/posix/temporary_files_posix.h"

namespace quillet {

namespace {

// A conversion holds its page, its output and the output's folder open,
// opens the page's folder on the way, and a PNG holds a file of spilled
// rows and its folder too; and a job may have conversions waiting for the
// disk while its next one computes.
constexpr rlim_t kDescriptorsPerConversion = 6;
constexpr rlim_t kDescriptorsPerJob = (1 + ConversionsAhead::kDiskWaitsPerJob) * kDescriptorsPerConversion;
// Standard input, output and error, and what the C library and the
// threads may hold.
constexpr rlim_t kDescriptorsOfTheProcess = 16;

// Opens the null device on each of 0, 1 and 2 that is closed: open()
// takes the lowest free number, so the lower ones are filled first.
bool OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    if (::open("/dev/null", O_RDWR) != descriptor) return false;
  }
  return true;
}

// Every page takes a reading buffer of 128 KB and gives it back when done.
// Left to itself, the C library hands such a block back to the system
// after each page and asks for it again for the next, two system calls
// and the page faults of touching it anew: kept below these sizes, the
// memory a page freed serves the next page. Larger blocks, such as a huge
// PNG's bands, still come from and go back to the system.
constexpr int kLargestBlockKeptInTheHeap = 1 << 20;
constexpr int kFreeMemoryKeptInTheHeap = 4 << 20;

void KeepPageBuffersForTheNextPage() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, kLargestBlockKeptInTheHeap);
  ::mallopt(M_TRIM_THRESHOLD, kFreeMemoryKeptInTheHeap);
#endif
}

}  // namespace

bool PrepareProcess() {
  KeepPageBuffersForTheNextPage();
  if (!OpenClosedStandardDescriptors()) return false;
  std::signal(SIGPIPE, SIG_IGN);
  RemoveTemporaryFilesOnSignals();
  return true;
}

unsigned JobsTheOpenFileLimitAllows() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ~0u;
  if (limit.rlim_cur <= kDescriptorsOfTheProcess + kDescriptorsPerJob) return 1;
  return static_cast<unsigned>(
      std::min<rlim_t>((limit.rlim_cur - kDescriptorsOfTheProcess) / kDescriptorsPerJob, ~0u));
}

}  // namespace quillet
