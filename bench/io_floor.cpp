// io-floor [--no-sync] PAGE BYTES: the I/O of converting PAGE into a file of
// BYTES bytes beside it (PAGE with "bmp" for its last four characters),
// and nothing else: no page is read as values and no pixel is made. The
// calls are quillet-convert's own, in its order: the page's folder opened
// once, the page read in chunks of 128 KB plus the reader's look-ahead,
// every byte touched; the output written to a file without a name as
// quillet-convert writes it (the header's place, then writes that end at
// the same 192 KB points), its header rewritten in place, its data
// synced, then linked in
// (through a hidden name and a rename when a file is there already), and
// the folder synced. With --no-sync, as quillet-convert --no-sync, nothing
// is synced. The chunks it reads and writes through lie in one block of
// large pages, as quillet-convert's buffers do. A converter can only come
// near this, never under it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/bmp/standard_bitmap.h"
#include "conversion/memory/large_page_block.h"

namespace {

constexpr std::size_t kReadChunk = 128 * 1024 + 64;
constexpr std::size_t kHeaderBytes = quillet::kBmpHeaderSize;
constexpr std::size_t kWriteChunk = quillet::kBitmapDrainPoints.every;

bool Fail(const char* what) {
  std::fprintf(stderr, "io-floor: %s: %s\n", what, std::strerror(errno));
  return false;
}

// Reads the whole page and adds up its bytes, so that each one is touched.
bool ReadEveryByte(int page, std::span<std::uint8_t> chunk, std::uint64_t& sum) {
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(page, chunk.data(), chunk.size(), offset);
    if (got < 0) return Fail("read");
    if (got == 0) return true;
    for (ssize_t i = 0; i < got; ++i) sum += chunk[static_cast<std::size_t>(i)];
    offset += got;
  }
}

bool WriteOutput(int output, std::span<std::uint8_t> chunk, std::uint64_t bytes, std::uint8_t fill) {
  std::memset(chunk.data(), fill, chunk.size());
  for (std::uint64_t written = 0; written < bytes;) {
    // The header's place alone, then up to each drain point.
    const std::uint64_t point = written == 0 ? kHeaderBytes : (written / kWriteChunk + 1) * kWriteChunk;
    const auto now = static_cast<std::size_t>(std::min(point, bytes) - written);
    if (::write(output, chunk.data(), now) != static_cast<ssize_t>(now)) return Fail("write");
    written += now;
  }
  return ::pwrite(output, chunk.data(), kHeaderBytes, 0) == static_cast<ssize_t>(kHeaderBytes) || Fail("rewrite");
}

bool LinkAs(int output, int folder, const std::string& name) {
  char own_path[64];
  std::snprintf(own_path, sizeof own_path, "/proc/self/fd/%d", output);
  return ::linkat(AT_FDCWD, own_path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool PutInPlace(int output, int folder, const std::string& name, bool replaces) {
  if (!replaces) return LinkAs(output, folder, name) || Fail("link");
  const std::string hidden = "." + name + "." + std::to_string(::getpid()) + ".part";
  return (LinkAs(output, folder, hidden) || Fail("link")) &&
         (::renameat(folder, hidden.c_str(), folder, name.c_str()) == 0 || Fail("rename"));
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = !(argc == 4 && std::strcmp(argv[1], "--no-sync") == 0);
  if (argc != (sync ? 3 : 4)) {
    std::fprintf(stderr, "usage: io-floor [--no-sync] PAGE BYTES\n");
    return 2;
  }
  const std::string path = argv[argc - 2];
  const std::uint64_t bytes = std::strtoull(argv[argc - 1], nullptr, 10);
  const std::size_t slash = path.rfind('/');
  const std::string folder_path = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string page_name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string output_name = page_name.substr(0, page_name.size() - 4) + "bmp";

  const int folder = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Fail("open the folder"), 1;
  const int page = ::openat(folder, page_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  struct stat status {};
  if (page < 0 || ::fstat(page, &status) != 0) return Fail("open the page"), 1;
  struct stat target {};
  const bool replaces = ::fstatat(folder, output_name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
  const int output = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (output < 0) return Fail("create the output"), 1;

  std::size_t block_bytes = kReadChunk + kWriteChunk;
  std::uint8_t* const block = quillet::MapLargePageBlock(block_bytes);
  if (block == nullptr) return Fail("map the buffers"), 1;
  const std::span<std::uint8_t> read_chunk(block, kReadChunk), write_chunk(block + kReadChunk, kWriteChunk);
  std::uint64_t sum = 0;
  const bool done = ReadEveryByte(page, read_chunk, sum) &&
                    WriteOutput(output, write_chunk, bytes, static_cast<std::uint8_t>(sum)) &&
                    (!sync || ::fdatasync(output) == 0 || Fail("sync the output")) &&
                    PutInPlace(output, folder, output_name, replaces) &&
                    (::close(output) == 0 || Fail("close the output")) &&
                    (!sync || ::fsync(folder) == 0 || Fail("sync the folder"));
  ::close(page);
  ::close(folder);
  return done ? 0 : 1;
}
