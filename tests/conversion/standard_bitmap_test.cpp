// Standard bitmaps. Read by a strict reader of bitmaps, each shows exactly
// the picture the PNG of the same page shows: at widths whose rows need
// padding and at those that need none, with data that falls short of the
// header's picture, fills it, or runs past it, in every colour mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/bmp/standard_bitmap.h"
#include "conversion/page/capture_page.h"
#include "conversion/page_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/picture_model.h"
#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <unistd.h>

#include "tests/support/child_process.h"
#endif

namespace quillet {
namespace {

using testing::Bytes;

// Data bytes that give `rows` whole rows of `width` pixels in `mode`.
std::size_t BytesOfRows(ColourMode mode, std::uint32_t width, std::uint32_t rows) {
  const std::size_t pixels = std::size_t{width} * rows;
  switch (mode) {
    case ColourMode::Direct: return 3 * pixels;
    case ColourMode::Grey8: return pixels;
    case ColourMode::Grey4: return (pixels + 1) / 2;
    case ColourMode::Grey2: return std::size_t{rows} * ((width + 3) / 4);
    case ColourMode::Chroma420: break;
  }
  // An even row carries chroma for each pair of columns.
  const std::size_t even_row = width + 2 * ((width + 1) / 2);
  return (rows + 1) / 2 * even_row + rows / 2 * width;
}

enum class Fill { Short, Exact, Over };

struct TableCase {
  std::string name;
  std::uint32_t width;
  std::uint32_t height;
  Fill fill;
  std::string page;
};

// Widths (1, 2, 3, 4, 5, 1366, 1920) x the three fills x every mode. A
// short page stops halfway through its last row, on a byte that leaves a
// pixel incomplete where the mode has such bytes.
std::vector<TableCase> WidthsFillsAndModes() {
  const char* const mode_names[] = {"Direct", "Chroma420", "Grey8", "Grey4", "Grey2"};
  const char* const fill_names[] = {"short", "exact", "over"};
  std::vector<TableCase> cases;
  for (std::uint32_t width : {1u, 2u, 3u, 4u, 5u, 1366u, 1920u}) {
    const std::uint32_t height = width > 5 ? 2 : 3;
    for (int mode_number = 0; mode_number < 5; ++mode_number) {
      const auto mode = static_cast<ColourMode>(mode_number);
      for (Fill fill : {Fill::Short, Fill::Exact, Fill::Over}) {
        const std::size_t exact = BytesOfRows(mode, width, height);
        const std::size_t before_last = BytesOfRows(mode, width, height - 1);
        const std::size_t count = fill == Fill::Exact  ? exact
                                  : fill == Fill::Over ? BytesOfRows(mode, width, height + 2) + 1
                                                       : before_last + (exact - before_last) / 2 + 1;
        cases.push_back({std::string(mode_names[mode_number]) + " " + std::to_string(width) + "x" +
                             std::to_string(height) + " " + fill_names[static_cast<int>(fill)],
                         width, height, fill, testing::ModePage(width, height, mode, testing::Ramp(count))});
      }
    }
  }
  return cases;
}

std::optional<testing::Picture> PictureOfPng(const std::string& page) {
  MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
  testing::MemoryOutput png;
  if (ConvertPageToPng(source, png).kind != PageOutcome::Converted) return std::nullopt;
  return testing::DecodePng(png.written);
}

TEST(StandardBitmap, ShowsThePicturesOfThePngAtEveryWidthFillAndMode) {
  for (const TableCase& c : WidthsFillsAndModes()) {
    SCOPED_TRACE(c.name);
    const testing::MemoryConversion converted = testing::ConvertInMemory(c.page);
    ASSERT_EQ(converted.outcome.kind, PageOutcome::Converted);
    const std::optional<testing::Picture> shown = testing::DecodeBmp(converted.bitmap);
    ASSERT_TRUE(shown.has_value()) << "not a standard bitmap";
    const std::optional<testing::Picture> png = PictureOfPng(c.page);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(*shown, *png);
    EXPECT_EQ(shown->width, c.width);
    if (c.fill == Fill::Short) {
      EXPECT_LE(shown->height, c.height);
    } else {
      EXPECT_EQ(shown->height, c.height);
    }
    EXPECT_EQ(converted.bitmap.size(), 54 + shown->height * BmpRowStride(c.width));
  }
}

// Pictures of many rows, across many of the buffers the pixel bytes come
// in, each with a partial last row.
TEST(StandardBitmap, ShowsThePicturesOfThePngForPagesOfManyRows) {
  const std::string pages[] = {
      testing::ModePage(1366, 768, ColourMode::Direct, testing::Ramp(1366 * 300 * 3 + 1000)),
      testing::ModePage(1366, 768, ColourMode::Grey4, testing::Ramp(683 * 700 + 11)),
      testing::ModePage(1921, 1080, ColourMode::Chroma420, testing::Ramp(BytesOfRows(ColourMode::Chroma420, 1921, 301))),
  };
  for (const std::string& page : pages) {
    const testing::MemoryConversion converted = testing::ConvertInMemory(page);
    ASSERT_EQ(converted.outcome.kind, PageOutcome::Converted);
    const std::optional<testing::Picture> shown = testing::DecodeBmp(converted.bitmap);
    ASSERT_TRUE(shown.has_value()) << "not a standard bitmap";
    EXPECT_EQ(shown, PictureOfPng(page));
  }
}

// The bitmap of pixel bytes does not depend on the pieces they come in,
// even pieces that end inside a pixel.
TEST(StandardBitmap, ThePiecesThePixelBytesComeInDoNotMatter) {
  const Bytes pixels = testing::Ramp(7 * 5 * 3 + 3 + 2);
  testing::MemoryOutput whole;
  StandardBitmap at_once(whole, 7, 9);
  at_once.Store(pixels);
  ASSERT_EQ(at_once.Finish(), PictureCheck::Ready);
  for (std::size_t piece : {1, 2, 4, 5, 22}) {
    SCOPED_TRACE(piece);
    testing::MemoryOutput output;
    StandardBitmap bitmap(output, 7, 9);
    for (std::size_t at = 0; at < pixels.size(); at += piece) {
      bitmap.Store(std::span(pixels).subspan(at, std::min(piece, pixels.size() - at)));
    }
    ASSERT_EQ(bitmap.Finish(), PictureCheck::Ready);
    EXPECT_FALSE(bitmap.write_failed());
    EXPECT_EQ(output.written, whole.written);
  }
  const std::optional<testing::Picture> shown = testing::DecodeBmp(whole.written);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->height, 6u);
}

// Where rows need no padding, a page that fills its picture exactly gives
// the bytes of the unpadded bitmap, as before rows were padded.
TEST(StandardBitmap, RowsWithoutPaddingKeepTheUnpaddedBytes) {
  for (const TableCase& c : WidthsFillsAndModes()) {
    if (c.fill != Fill::Exact || c.width * 3 % 4 != 0) continue;
    SCOPED_TRACE(c.name);
    const Bytes standard = testing::ConvertInMemory(c.page).bitmap;
    EXPECT_EQ(standard,
              testing::ConvertInMemory(c.page, {}, BitmapLayout::Unpadded).bitmap);
  }
}

// A bitmap reaches its file in writes that end where the file holds a
// whole multiple of 192 KB, but for the header's place and the last: the
// system caches a file written at such offsets in large pieces, and one
// written anywhere in many small ones. Rows padded and not, in modes whose
// writers put many bytes at a time, each bitmap the model's.
TEST(StandardBitmap, ReachesTheFileInWritesThatEndAtTheDrainPoints) {
  const std::string pages[] = {
      testing::ModePage(1920, 120, ColourMode::Direct, testing::Ramp(1920 * 120 * 3)),
      testing::ModePage(1366, 200, ColourMode::Direct, testing::Ramp(1366 * 200 * 3 - 1)),
      testing::ModePage(1366, 300, ColourMode::Grey2, testing::Ramp(342 * 300)),
      testing::ModePage(1922, 150, ColourMode::Chroma420, testing::Ramp(BytesOfRows(ColourMode::Chroma420, 1922, 150))),
  };
  for (const std::string& page : pages) {
    MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    testing::MemoryOutput file;
    ASSERT_EQ(ConvertPage(source, file).kind, PageOutcome::Converted);
    EXPECT_EQ(file.written, testing::ConvertWithModel(page));
    ASSERT_GT(file.store_ends.size(), 3u);
    EXPECT_EQ(file.store_ends.front(), kBmpHeaderSize);
    for (std::size_t write = 1; write + 1 < file.store_ends.size(); ++write) {
      EXPECT_EQ(file.store_ends[write] % kBitmapDrainPoints.every, 0u) << "write " << write;
    }
  }
}

// Rows padded with zeros, the incomplete pixel and the rest of the last
// row black, the header's sizes those of the file.
TEST(StandardBitmap, PadsRowsAndCompletesTheLastRowInBlack) {
  const Bytes bitmap = testing::ConvertInMemory(testing::ModePage(3, 5, ColourMode::Direct, testing::Ramp(3 * 3 + 3 + 2))).bitmap;
  const Bytes ramp = testing::Ramp(3 * 3 + 3);
  Bytes expected = {'B', 'M', 54 + 24, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
                    1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
  expected.resize(54, 0);
  expected.insert(expected.end(), ramp.begin(), ramp.begin() + 9);
  expected.insert(expected.end(), {0, 0, 0});
  expected.insert(expected.end(), ramp.begin() + 9, ramp.end());
  expected.insert(expected.end(), 6 + 3, 0);
  EXPECT_EQ(bitmap, expected);
}

// A header's claim of four gigabytes of picture: the bitmap holds what the
// data fills, whatever the claim.
TEST(StandardBitmap, DataBeyondTheClaimedPictureIsNotWritten) {
  // A pair of 0x1B and a count of 255: 257 bytes, 1,028 grey pixels.
  Bytes data;
  for (int run = 0; run < 400; ++run) data.insert(data.end(), {0x1B, 0x1B, 255});
  const Bytes bitmap =
      testing::ConvertInMemory(testing::ModePage(100, 10, ColourMode::Grey2, data, true)).bitmap;
  EXPECT_EQ(bitmap.size(), 54 + 10 * BmpRowStride(100));
}

// The most rows a bitmap can hold is what keeps its size within the 32
// bits its header states it in; pictures beyond that are refused.
TEST(StandardBitmap, RowsStopWhereTheHeaderCanStateNoLargerFile) {
  struct Case {
    std::uint32_t width, rows;
  };
  const Case cases[] = {{1, 1'000'000}, {1430, 1'000'000}, {1431, 999'759}, {1920, 745'654}, {1'000'000, 1431}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(BmpRowsAtMost(c.width), c.rows);
    const std::uint64_t size = 54 + std::uint64_t{BmpRowsAtMost(c.width)} * BmpRowStride(c.width);
    EXPECT_LE(size, 0xFFFFFFFFu);
    if (c.rows < kMaxPictureSide) {
      EXPECT_GT(size + BmpRowStride(c.width), 0xFFFFFFFFu);
    }
  }
  PictureExtent extent(1'000'000, 2000, 1431);
  const std::size_t rows_bytes = 1431 * std::size_t{3'000'000};
  EXPECT_EQ(extent.Admit(rows_bytes + 2), rows_bytes);
  EXPECT_EQ(extent.check(), PictureCheck::Ready);
  EXPECT_EQ(extent.Admit(1), 0u);
  EXPECT_EQ(extent.check(), PictureCheck::TooManyBytes);
}

#if !defined(_WIN32)
// The same pictures as files, read by ImageMagick, which warns where a
// bitmap is not what it says.
TEST(StandardBitmap, ImageMagickReadsEveryBitmapWithoutAWarning) {
  if (std::system("identify -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageMagick's identify is not installed";
  }
  testing::TempDir dir;
  for (const TableCase& c : WidthsFillsAndModes()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("x.bmp");
    const Bytes bitmap = testing::ConvertInMemory(c.page).bitmap;
    testing::WriteFileBytes(path, std::string(bitmap.begin(), bitmap.end()));
    const testing::ChildRun run = testing::RunInChild([&](std::string&) {
      if (!std::freopen("/dev/null", "w", stdout)) return 126;
      execlp("identify", "identify", "-regard-warnings", path.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_TRUE(run.exited && run.exit_code == 0) << "identify refuses or warns";
  }
}
#endif

}  // namespace
}  // namespace quillet
