// Pages of megabytes that claim gigabytes, and pages of nothing but line
// ends: each runs in a child process of its own, so that its peak memory
// is the conversion's alone. Memory must follow the bounded pieces the
// converter works in, never the expanded size nor the page's length.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/batch/conversions_ahead.h"
#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "conversion/pixels/chroma_writer.h"
#include "tests/hostile/large_files.h"
#include "tests/hostile/sanitized_build.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/page_model.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

constexpr long kMemoryCeilingKb = 64 * 1024;
constexpr const char* kAsanMemory =
    "AddressSanitizer's shadow memory and quarantine make the peak memory meaningless here; "
    "the build without sanitizers checks it";

int ConvertReporting(const std::string& page, std::string& report) { return ConvertHtmlFile(page, report) ? 0 : 1; }

// A pair of 0x1B and a count of 255 more: 257 bytes of four grey pixels
// each, 3,084 bytes of bitmap from nine bytes of page.
TEST(HugePages, RunLengthBombConvertsInFlatMemory) {
  // 3.6 MB of page for 1.23 GB of bitmap; an eighth of it under the
  // sanitizer, which is several times slower. Every 256 runs fill 257 rows.
  const std::uint64_t runs = testing::kAddressSanitizer ? 256 * 195 : 256 * 1562;
  const auto rows = static_cast<std::uint32_t>(runs / 256 * 257);
  testing::TempDir dir;
  const std::string page = dir.File("bomb.html");
  const std::string bitmap = dir.File("bomb.bmp");
  const std::uint8_t format = testing::FormatByte(ColourMode::Grey2, true);
  testing::WriteRepeated(page, testing::PageText(1024, 1'000'000, format, {}), "27\n27\n-1\n", runs);

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) { return ConvertReporting(page, report); });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Converted HTML-file successfully to " + bitmap + ".");
  const testing::Bytes pixels = {0, 0, 0, 64, 64, 64, 128, 128, 128, 192, 192, 192};
  EXPECT_TRUE(testing::IsRepeated(bitmap, testing::StandardBmpHeader(1024, rows), pixels, runs * 257));
  std::printf("bomb page: %llu runs, bitmap of %llu bytes, peak RSS %ld KB\n",
              static_cast<unsigned long long>(runs), static_cast<unsigned long long>(54 + runs * 257 * 12),
              run.peak_rss_kb);
  if (testing::kAddressSanitizer) GTEST_SKIP() << kAsanMemory;
  EXPECT_LT(run.peak_rss_kb, kMemoryCeilingKb);
}

TEST(HugePages, HundredMegabytesOfBlankLinesFailCleanly) {
  testing::TempDir dir;
  const std::string page = dir.File("blank.html");
  testing::WriteRepeated(page, "", std::string(1 << 20, '\n'), 100);
  const std::string earlier = "an earlier bitmap";
  testing::WriteFileBytes(dir.File("blank.bmp"), earlier);

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) { return ConvertReporting(page, report); });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Error: Only 0 values, a capture page needs at least 9: " + page);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"blank.bmp", "blank.html"}));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("blank.bmp")), testing::Bytes(earlier.begin(), earlier.end()));
  if (testing::kAddressSanitizer) GTEST_SKIP() << kAsanMemory;
  EXPECT_LT(run.peak_rss_kb, kMemoryCeilingKb);
}

// Noise that deflate cannot shrink, 80 MB of Direct pixel bytes, as a
// PNG: its rows must be held until the page ends, and beyond the memory
// for them they go to a spill file that leaves nothing behind.
TEST(HugePages, APngOfNoiseConvertsInBoundedMemory) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << kAsanMemory;
  testing::TempDir dir;
  const std::string page = dir.File("noise.html");
  std::string noise;
  std::uint32_t state = 7;
  for (int value = 0; value < 256 * 1024; ++value) {
    state = state * 1'103'515'245u + 12'345u;
    noise += std::to_string(state >> 24) + "\n";
  }
  const std::uint64_t repeats = 320;  // each 256 K values, far beyond deflate's 32 KB window
  testing::WriteRepeated(page, testing::PageText(4096, 8192, 0, {}), noise, repeats);

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    return ConvertHtmlFile(page, report, OutputFormat::Png) ? 0 : 1;
  });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Converted HTML-file successfully to " + dir.File("noise.png") + ".");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"noise.html", "noise.png"}));
  std::printf("noise page as PNG: %llu pixel bytes, peak RSS %ld KB\n",
              static_cast<unsigned long long>(repeats * 256 * 1024), run.peak_rss_kb);
  EXPECT_LT(run.peak_rss_kb, kMemoryCeilingKb);
}

// A batch of synced outputs has more threads than jobs, whose pages wait
// for the disk, but no more pictures compute at once than it has jobs:
// each PNG computing holds 16 MB of rows, and a job's memory must not grow
// with the threads that wait. Each page is a packed Grey8 page of runs of
// 257 pixels, 24 MB of picture from 330 KB of page.
TEST(HugePages, ABatchOfLargePngsComputesNoMorePicturesAtOnceThanItHasJobs) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << kAsanMemory;
  constexpr unsigned kJobs = 2;
  constexpr std::uint32_t kWidth = 2048;
  constexpr std::uint32_t kHeight = 4096;
  testing::TempDir dir;
  std::string runs;
  for (std::uint32_t run = 0; run < kWidth * kHeight / 257 + 1; ++run) {
    const std::string grey = std::to_string(run % 251) + "\n";
    runs += grey + grey + "255\n";
  }
  std::vector<std::string> pages;
  for (int i = 0; i < 12; ++i) {
    pages.push_back(dir.File("page" + std::to_string(i) + ".html"));
    testing::WriteFileBytes(pages.back(),
                            testing::PageText(kWidth, kHeight, testing::FormatByte(ColourMode::Grey8, true), {}) + runs);
  }

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    ConversionsAhead batch(pages, OutputFormat::Png, kJobs);
    int failures = 0;
    for (std::size_t page = 0; page < pages.size(); ++page) {
      const ConversionResult result = batch.Take(page);
      if (!result.converted) report += result.message + "\n";
      failures += result.converted ? 0 : 1;
    }
    return failures;
  });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 0) << run.report;
  std::printf("%zu PNGs of %u x %u at %u jobs: peak RSS %ld KB\n", pages.size(), kWidth, kHeight, kJobs,
              run.peak_rss_kb);
  EXPECT_LT(run.peak_rss_kb, kJobs * kMemoryCeilingKb);
}

// Single digits, 0 to 9, changing from one value to the next: nearly
// every column pair of a Chroma420 row gets a chroma of its own.
testing::Bytes RandomDigits(std::size_t count) {
  testing::Bytes digits;
  std::uint32_t state = 11;
  for (std::size_t value = 0; value < count; ++value) {
    state = state * 1'103'515'245u + 12'345u;
    digits.push_back(static_cast<std::uint8_t>((state >> 16) % 10));
  }
  return digits;
}

std::string LinesOf(const testing::Bytes& values) {
  std::string text;
  for (const std::uint8_t value : values) text += std::to_string(value) + "\n";
  return text;
}

// The widest row a header can claim: an unpadded bitmap shows it, and its
// even row never ends, however long the page. What it stores for the odd
// row must not grow with the page.
TEST(HugePages, AChroma420RowOfBillionsOfPixelsConvertsInBoundedMemory) {
  constexpr std::uint32_t kWidest = 0xFFFFFFFFu;
  testing::TempDir dir;
  const std::string page = dir.File("wide.html");
  // 40 MB of page, 20 million values; a unit of whole column pairs, so
  // that every repeat makes the same pixels. A tenth under the sanitizer.
  const testing::Bytes unit = RandomDigits(1 << 19);
  const std::uint64_t repeats = testing::kAddressSanitizer ? 4 : 40;
  testing::WriteRepeated(page, testing::PageText(kWidest, 2, testing::FormatByte(ColourMode::Chroma420, false), {}),
                         LinesOf(unit), repeats);

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    return ConvertHtmlFile(page, report, OutputFormat::UnpaddedBitmap) ? 0 : 1;
  });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Converted HTML-file successfully to " + dir.File("wide.bmp") + ".");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"wide.bmp", "wide.html"}));
  testing::MemoryOutput unit_pixels;
  ByteSink sink(unit_pixels);
  Chroma420Row row;
  WriteChroma420(unit, sink, kWidest, row);
  sink.Flush();
  EXPECT_TRUE(testing::IsRepeated(dir.File("wide.bmp"), testing::BmpHeader(kWidest, 2), unit_pixels.written, repeats));
  std::printf("Chroma420 page of width %u: %llu values, peak RSS %ld KB\n", kWidest,
              static_cast<unsigned long long>(repeats * unit.size()), run.peak_rss_kb);
  if (testing::kAddressSanitizer) GTEST_SKIP() << kAsanMemory;
  EXPECT_LT(run.peak_rss_kb, kMemoryCeilingKb);
}

// A row with more column pairs than memory holds runs of chroma: the odd
// row reads what the even row spilled back from beside the bitmap.
// Random digits repeat a pair's chroma one time in a hundred: an eighth
// more pairs than memory holds runs still makes more runs.
constexpr std::uint32_t kSpillingWidth = 2 * (kHeldChromaRuns + kHeldChromaRuns / 8) + 1;

TEST(HugePages, AnOddRowWiderThanMemoryHoldsTakesItsChromaFromTheSpill) {
  const std::uint32_t width = kSpillingWidth;
  testing::TempDir dir;
  const std::string page = dir.File("wide.html");
  const std::string text = testing::PageText(width, 3, testing::FormatByte(ColourMode::Chroma420, false),
                                             RandomDigits(std::size_t{width} * 3 + 1000));
  testing::WriteFileBytes(page, text);
  std::istringstream model_page(text);
  const std::optional<testing::Bytes> model = model::ConvertStream(model_page, BitmapLayout::Unpadded);
  ASSERT_TRUE(model.has_value());

  std::string report;
  EXPECT_TRUE(ConvertHtmlFile(page, report, OutputFormat::UnpaddedBitmap)) << report;

  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"wide.bmp", "wide.html"}));
  const testing::Bytes bitmap = testing::ReadFileBytes(dir.File("wide.bmp"));
  ASSERT_EQ(bitmap.size(), model->size());
  EXPECT_TRUE(bitmap == *model);
}

// A spill that takes nothing: a full disk beside the bitmap.
class RefusingSpill : public Spill {
 public:
  bool Append(std::span<const std::uint8_t>, std::uint64_t&) override { return false; }
  bool ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return false; }
};

// Chroma the odd row would lack must fail the conversion, not leave it
// grey.
TEST(HugePages, ARowWhoseChromaCannotBeSpilledFailsToWrite) {
  const std::uint32_t width = kSpillingWidth;
  const std::string text = testing::PageText(width, 2, testing::FormatByte(ColourMode::Chroma420, false),
                                             RandomDigits(std::size_t{width} * 3));
  MemoryPage page(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  testing::MemoryOutput bitmap;
  RefusingSpill spill;
  EXPECT_EQ(ConvertPage(page, bitmap, BitmapLayout::Unpadded, {}, &spill).kind, PageOutcome::WriteFailed);
}

}  // namespace
}  // namespace quillet
