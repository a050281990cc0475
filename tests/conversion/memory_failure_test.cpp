// Allocations fail on demand here, to show that running out of memory
// anywhere in a conversion ends in a message and loses nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "conversion/memory/thread_buffers.h"
#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace {

// Allocations of at least this many bytes fail while it is not zero.
std::size_t failing_from = 0;

void* Allocate(std::size_t size) {
  if (failing_from != 0 && size >= failing_from) throw std::bad_alloc();
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace quillet {
namespace {

TEST(MemoryFailure, EndsInAMessageAndLosesNothing) {
  // The buffers this thread keeps are all lent out, so that the
  // conversion's come from the allocator, which fails them.
  const BorrowedBuffer text(ThreadBuffer::PageText, 1), values(ThreadBuffer::Values, 1);
  const BorrowedBuffer pixels(ThreadBuffer::Sink, 1), file_bytes(ThreadBuffer::Sink, 1);
  for (std::size_t threshold : {std::size_t{64} << 10, std::size_t{4096}, std::size_t{1}}) {
    SCOPED_TRACE(threshold);
    testing::TempDir dir;
    const std::string page = dir.File("x.html");
    testing::WriteFileBytes(page, testing::PageText(2, 1, 0x20, {1, 2, 3, 4, 5, 6}));
    testing::WriteFileBytes(dir.File("x.bmp"), "kept");
    const auto before = dir.Entries();
    std::string message;
    std::string argument = page;  // moved in, so that the call itself allocates nothing
    failing_from = threshold;
    const bool converted = ConvertHtmlFile(std::move(argument), message);
    failing_from = 0;
    EXPECT_FALSE(converted);
    if (threshold > 1) {
      EXPECT_EQ(message, "Error: Not enough memory to read the file!");
    }
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")), testing::Bytes({'k', 'e', 'p', 't'}));
  }
}

// No allocation follows what a header claims: pages that claim the largest
// sizes convert with every allocation of a megabyte or more refused, as
// standard bitmaps as wide as a picture may be, and as unpadded ones.
TEST(MemoryFailure, HeaderSizesDriveNoAllocation) {
  for (OutputFormat format : {OutputFormat::Bitmap, OutputFormat::UnpaddedBitmap}) {
    const std::uint32_t width = format == OutputFormat::Bitmap ? 1'000'000 : 4'000'000'000u;
    for (int mode = 0; mode < 5; ++mode) {
      for (bool packed : {false, true}) {
        SCOPED_TRACE(std::to_string(width) + " wide, " + std::to_string(mode * 2 + packed));
        testing::TempDir dir;
        const std::string page = dir.File("huge.html");
        const auto format_byte = testing::FormatByte(static_cast<ColourMode>(mode), packed);
        testing::WriteFileBytes(page, testing::PageText(width, 4000000000u, format_byte,
                                                        {9, 9, 255, 1, 2, 3, 4, 5, 6, 7, 7, 0, 8}));
        std::string message;
        std::string argument = page;
        failing_from = std::size_t{1} << 20;
        const bool converted = ConvertHtmlFile(std::move(argument), message, format);
        failing_from = 0;
        EXPECT_TRUE(converted) << message;
      }
    }
  }
}

}  // namespace
}  // namespace quillet
