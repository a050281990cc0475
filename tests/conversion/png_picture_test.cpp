// The PNG picture's bands come back in order whether they were kept as
// they are, deflated or spilled, also in memory an earlier picture of the
// thread filled, and what it holds in memory is never more than the
// data really fills, nor more than the header's width x height, and a few
// megabytes beyond the first bands for a run-length bomb that fills a
// huge picture.
#include "conversion/png/png_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "conversion/bmp/bmp_header.h"
#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "conversion/memory/kept_blocks.h"
#include "conversion/png/band_memory.h"
#include "conversion/png/png_writer.h"
#include "conversion/files/spill_file.h"
#include "conversion/files/posix/temporary_files_posix.h"
#include "tests/hostile/sanitized_build.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

// Sends `total` pixel bytes that repeat `unit`, in pieces of 64 KB as the
// conversion does.
bool Feed(PngPicture& picture, const Bytes& unit, std::uint64_t total) {
  Bytes piece;
  while (piece.size() < 64 * 1024) piece.insert(piece.end(), unit.begin(), unit.end());
  for (std::uint64_t sent = 0; sent < total; sent += piece.size()) {
    const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), total - sent));
    if (!picture.Store(std::span(piece).first(now))) return false;
  }
  return true;
}

// Bands of 349 rows at this width: the first kept as it is, then one of
// noise that deflate cannot shrink, two of a gradient that it can, and a
// partial one that is still being filled at the end.
TEST(PngPicture, GivesEveryBandBackTopRowFirst) {
  constexpr std::uint32_t kWidth = 999;
  constexpr std::uint32_t kBandRows = 349;
  std::mt19937 noise(3);
  Bytes bitmap = testing::BmpHeader(kWidth, 5000);
  for (std::uint32_t row = 0; row < kBandRows * 4 + 100; ++row) {
    const bool noisy = row / kBandRows == 1 || row / kBandRows == 4;
    for (std::uint32_t x = 0; x < kWidth * 3; ++x) {
      bitmap.push_back(static_cast<std::uint8_t>(noisy ? noise() : x + row));
    }
  }
  bitmap.resize(bitmap.size() - 1000);

  PngPicture picture(kWidth, 5000, kBandRows * kWidth * 3);
  ASSERT_TRUE(picture.Store(std::span(bitmap).subspan(kBmpHeaderSize)));
  ASSERT_EQ(picture.Finish(), PictureCheck::Ready);
  EXPECT_EQ(picture.band_count(), 5u);
  testing::MemoryOutput png;
  ASSERT_TRUE(WritePng(picture, png));
  EXPECT_EQ(testing::DecodePng(png.written), testing::PictureOfBitmap(bitmap));
}

// A thread's next picture fills the memory its last one gave back: what
// the new data leaves unfilled, the rest of its last row, must still come
// out black, not as the last picture's bytes.
TEST(PngPicture, ShowsNothingOfThePictureBefore) {
  constexpr std::uint32_t kWidth = 333;
  {
    PngPicture before(kWidth, 900);
    ASSERT_TRUE(Feed(before, {0xFF}, std::uint64_t{kWidth} * 3 * 900));
    ASSERT_EQ(before.Finish(), PictureCheck::Ready);
  }
  Bytes bitmap = testing::BmpHeader(kWidth, 900);
  for (std::uint32_t i = 0; i < kWidth * 3 * 700 + 100; ++i) bitmap.push_back(static_cast<std::uint8_t>(i % 251));
  PngPicture picture(kWidth, 900);
  ASSERT_TRUE(picture.Store(std::span(bitmap).subspan(kBmpHeaderSize)));
  ASSERT_EQ(picture.Finish(), PictureCheck::Ready);
  testing::MemoryOutput png;
  ASSERT_TRUE(WritePng(picture, png));
  EXPECT_EQ(testing::DecodePng(png.written), testing::PictureOfBitmap(bitmap));
}

TEST(PngPicture, HoldsNoMoreThanTheDataFillsNorTheHeaderClaims) {
  const Bytes grey2_run = {0, 0, 0, 64, 64, 64, 128, 128, 128, 192, 192, 192};

  PngPicture claims_gigabytes(kMaxPictureSide, 4'000'000'000u);
  ASSERT_TRUE(Feed(claims_gigabytes, {1, 2, 3}, 30));
  EXPECT_LE(claims_gigabytes.held_bytes(), 30u) << "only what the data fills";

  PngPicture small_but_flooded(2, 2);
  ASSERT_TRUE(Feed(small_but_flooded, {1, 2, 3}, 10'000'000));
  EXPECT_LE(small_but_flooded.held_bytes(), 2u * 2 * 3) << "only width x height pixels";

  // 230 MB of pixel bytes in 40,000 rows of a picture that claims a
  // million.
  PngPicture bomb(1920, kMaxPictureSide);
  const std::uint64_t rows = 40'000;
  ASSERT_TRUE(Feed(bomb, grey2_run, rows * 1920 * 3));
  EXPECT_LT(bomb.held_bytes(), kPlainBandBytes + (4u << 20)) << "bands of repeats deflate to almost nothing";
  ASSERT_EQ(bomb.Finish(), PictureCheck::Ready);
  EXPECT_EQ(bomb.rows(), rows);
}

// Bands beyond the memory for bands kept as they are go to the spill
// file as they are, which leaves nothing behind, and come back in order,
// named or not: band 0 is kept, bands 1 to 5, noise and gradients, are
// spilled; band 6 is still being filled.
TEST(PngPicture, SpillsBandsBeyondItsMemoryAndGivesThemBack) {
  constexpr std::uint32_t kWidth = 1000;
  constexpr std::size_t kBand = 349 * kWidth * 3;  // the rows of a band at this width
  std::mt19937 noise(5);
  Bytes bitmap = testing::BmpHeader(kWidth, 100'000);
  for (std::size_t i = 0; i < 6 * kBand + 5000; ++i) {
    const std::size_t band = i / kBand;
    bitmap.push_back(static_cast<std::uint8_t>(band == 2 || band == 3 || band == 5 ? i / 3000 : noise()));
  }
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "anonymous");
    testing::TempDir dir;
    PageFolder folder;
    ASSERT_EQ(folder.Open(dir.File("x.html")), PageOpen::Opened);
    SpillFile spill(folder, "x.png", named ? TemporaryNaming::Always : TemporaryNaming::OnlyWhereNeeded);
    PngPicture picture(kWidth, 100'000, kBand, &spill);
    ASSERT_TRUE(picture.Store(std::span(bitmap).subspan(kBmpHeaderSize)));
    ASSERT_EQ(picture.Finish(), PictureCheck::Ready);
    EXPECT_LE(picture.held_bytes(), 3 * kBand + 1024) << "a band kept, one filled, one read back";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << "the spill file has no name";

    testing::MemoryOutput png;
    ASSERT_TRUE(WritePng(picture, png));
    EXPECT_EQ(testing::DecodePng(png.written), testing::PictureOfBitmap(bitmap));
  }
}

// The whole process, libpng included: a 1 MB page that fills 100,000 rows
// of 3 KB each, 300 MB of pixel bytes, converts to a PNG in flat memory.
TEST(PngPicture, ARunLengthBombConvertsInFlatMemory) {
  const std::uint64_t runs = testing::kAddressSanitizer ? 20'000 : 100'000;
  testing::TempDir dir;
  const std::string page = dir.File("bomb.html");
  {
    std::string text = testing::PageText(1024, 1'000'000, testing::FormatByte(ColourMode::Grey2, true), {});
    text.reserve(text.size() + runs * 10);
    for (std::uint64_t run = 0; run < runs; ++run) text += "27\n27\n255\n";
    testing::WriteFileBytes(page, text);
  }

  // The child starts with what this process holds: band blocks that
  // earlier tests' threads gave back would count in its peak.
  GiveBackKeptBlocks();
  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    return ConvertHtmlFile(page, report, OutputFormat::Png) ? 0 : 1;
  });

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Converted HTML-file successfully to " + dir.File("bomb.png") + ".");
  std::printf("bomb page as PNG: %llu rows, peak RSS %ld KB\n", static_cast<unsigned long long>(runs * 257 * 4 / 1024),
              run.peak_rss_kb);
  if (testing::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's shadow memory makes the peak meaningless";
  EXPECT_LT(run.peak_rss_kb, 64 * 1024);
}

// A block a picture gives back serves the next picture on any thread: the
// threads of a batch that only wait for the disk keep none of their own.
// The thread that gave it back is still running when the next one takes
// it, so a block kept per thread could not be the same one.
TEST(BandMemory, AKeptBlockServesTheNextPictureOnAnyThread) {
  GiveBackKeptBlocks();
  std::promise<std::uint8_t*> given_back;
  std::promise<void> taken;
  std::thread giver([&] {
    std::uint8_t* block = nullptr;
    {
      BandMemory memory;
      memory.Reserve(1 << 20);
      block = memory.data();
    }
    given_back.set_value(block);
    taken.get_future().wait();
  });
  std::uint8_t* const kept = given_back.get_future().get();
  std::uint8_t* reused = nullptr;
  std::thread taker([&] {
    BandMemory memory;
    memory.Reserve(1 << 19);
    reused = memory.data();
    BandMemory second;
    second.Reserve(1 << 19);
    EXPECT_NE(second.data(), reused) << "two pictures at once take two blocks";
  });
  taker.join();
  taken.set_value();
  giver.join();
  EXPECT_EQ(reused, kept);
  GiveBackKeptBlocks();
}

}  // namespace
}  // namespace quillet
