// PNG output. Decoded again with libpng, a PNG must show exactly the
// picture the standard bitmap of the same page shows, pngcheck must accept it, and
// a page whose picture no PNG can show fails with its message and loses
// nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "conversion/page_conversion.h"
#include "conversion/png/png_picture.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

// Values that differ from one to the next, so that a pixel or a row in the
// wrong place shows.
Bytes Noise(std::size_t count) {
  // Seeded anew in each call, so equal counts give equal bytes and a failure can be repeated.
  std::mt19937 random(5);
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  return bytes;
}

// Width 1, packed Grey8: `pixels` pixels, each a row of its own, in runs.
std::string TallPage(std::uint32_t pixels) {
  Bytes data;
  // Two equal bytes and a count of 255 more make 257 pixels in three bytes of data.
  for (; pixels >= 257; pixels -= 257) data.insert(data.end(), {9, 9, 255});
  // The rest alternates between 1 and 0, so no two equal neighbours start a run. For 1,000,000
  // pixels, 3891 runs cover 999,987 and 13 single bytes follow.
  for (; pixels > 0; --pixels) data.push_back(static_cast<std::uint8_t>(pixels % 2));
  // The header claims two million rows, more than the data fills, so the number of rows in the
  // picture has to come from the data.
  return testing::PageText(1, 2'000'000, testing::FormatByte(ColourMode::Grey8, true), data);
}

TEST(PngOutput, ShowsWhatTheBitmapShows) {
  struct Case {
    const char* name;
    std::string page;
  };
  // The data sizes are worked out to the byte. The case cut short has 38 bytes at 15 a row: two
  // full rows, two more pixels and two bytes of a third. The one with the tall header has 36
  // bytes, four rows of the thousand announced.
  const std::vector<Case> cases = {
      {"one pixel", testing::ModePage(1, 1, ColourMode::Direct, {10, 20, 30})},
      {"odd width", testing::ModePage(3, 2, ColourMode::Direct, testing::Ramp(3 * 2 * 3))},
      {"partial last row and a pixel cut short", testing::ModePage(5, 3, ColourMode::Direct, testing::Ramp(5 * 2 * 3 + 2 * 3 + 2))},
      {"bytes beyond width x height", testing::ModePage(4, 2, ColourMode::Direct, testing::Ramp(4 * 2 * 3 + 10))},
      {"header far taller than the data", testing::ModePage(3, 1000, ColourMode::Direct, testing::Ramp(3 * 3 * 4))},
      {"Chroma420, odd width", testing::ModePage(3, 4, ColourMode::Chroma420, testing::Ramp(7 + 3 + 7 + 3))},
      {"Grey8", testing::ModePage(7, 3, ColourMode::Grey8, testing::Ramp(7 * 3))},
      {"Grey4, odd width", testing::ModePage(5, 2, ColourMode::Grey4, testing::Ramp(5))},
      {"Grey2, packed", testing::ModePage(6, 2, ColourMode::Grey2, {0xE4, 0xE4, 3, 0x1B}, true)},
      {"Direct, packed", testing::ModePage(5, 5, ColourMode::Direct, {1, 1, 40, 200, 7, 7, 20}, true)},
      {"several bands, the last one partial", testing::ModePage(1001, 5000, ColourMode::Grey8, testing::Ramp(1001 * 1200))},
      {"several bands of noise", testing::ModePage(333, 1100, ColourMode::Direct, Noise(333 * 1100 * 3))},
      {"bands beyond the first 16 MB, deflated", testing::StripesPage(1001, 9000, 6000)},
      {"a million rows, the most a PNG may have", TallPage(1'000'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the list of entries below shows what this conversion alone
    // left there.
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), c.page);
    std::string message;
    EXPECT_TRUE(ConvertHtmlFile(dir.File("x.html"), message, OutputFormat::Png));
    EXPECT_EQ(message, "Converted HTML-file successfully to " + dir.File("x.png") + ".");
    // Also shows that no temporary file stays behind after a success.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.html", "x.png"}));
    EXPECT_EQ(testing::PngcheckStatus(dir.File("x.png")), 0);
    const std::optional<testing::Picture> decoded = testing::DecodePng(testing::ReadFileBytes(dir.File("x.png")));
    // A PNG that libpng cannot read stops the test here, before the pictures are compared.
    ASSERT_TRUE(decoded.has_value());
    // The expected picture comes from the same page text converted in memory, so the PNG is held
    // against the bitmap road and not against itself.
    EXPECT_EQ(decoded, testing::DecodeBmp(testing::ConvertInMemory(c.page).bitmap));
  }
}

// Generated pages of every mode, packed or not, of small odd and even
// sizes, through the PNG road in memory.
TEST(PngOutput, AgreesWithTheBitmapOnGeneratedPages) {
  // A fixed seed, so a failing round comes up again on the next run.
  std::mt19937 random(2024);
  // Both bounds are included: pick(0, 4) can give five values, one for each mode cast below.
  auto pick = [&](unsigned low, unsigned high) { return std::uniform_int_distribution<unsigned>(low, high)(random); };
  for (int round = 0; round < 400; ++round) {
    const std::uint32_t width = pick(1, 9);
    const std::uint32_t height = pick(1, 6);
    const auto mode = static_cast<ColourMode>(pick(0, 4));
    Bytes data;
    // The size is drawn once, before the loop, and may be 0. The bytes are 0, 85, 170 or 255, so
    // equal neighbours come up about one time in four, which gives packed pages their runs.
    for (unsigned count = pick(0, 120); data.size() < count;) data.push_back(static_cast<std::uint8_t>(pick(0, 3) * 85));
    const std::string page = testing::ModePage(width, height, mode, data, pick(0, 1) == 1);
    SCOPED_TRACE(page);

    // The source is made over the bytes of `page`, which therefore has to outlive it.
    MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    testing::MemoryOutput png;
    const PageOutcome outcome = ConvertPageToPng(source, png);
    const testing::MemoryConversion bitmap = testing::ConvertInMemory(page);
    // The standard bitmap is refused where the PNG is, for the same reason.
    EXPECT_EQ(outcome.kind, bitmap.outcome.kind);
    // Width and height are between 1 and 9 here, so neither a zero size nor one too large can be
    // the reason; what remains is data too short for a pixel. The refusal has to come before a
    // single byte is written.
    if (bitmap.outcome.kind != PageOutcome::Converted) {
      EXPECT_EQ(outcome.kind, PageOutcome::NoWholePixel);
      EXPECT_TRUE(png.written.empty());
      continue;
    }
    EXPECT_EQ(testing::DecodePng(png.written), testing::DecodeBmp(bitmap.bitmap));
  }
}

// A PNG reaches its output in writes that end at file offsets of whole
// multiples of 64 KB, but for the last, and not a write for each length,
// type and check of its chunks: a small page's PNG is one write.
TEST(PngOutput, ReachesTheFileInFewWritesThatEndOnWholeMultiplesOf64Kb) {
  // The first page has 192 bytes of pixels and fits one write. The second has 1,440,000 bytes of
  // noise, which deflate can hardly shrink, so its PNG runs over many multiples of 64 KB.
  const std::string pages[] = {testing::ModePage(8, 8, ColourMode::Direct, Noise(8 * 8 * 3)),
                               testing::ModePage(1200, 400, ColourMode::Direct, Noise(1200 * 400 * 3))};
  for (const std::string& page : pages) {
    MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    testing::MemoryOutput png;
    ASSERT_EQ(ConvertPageToPng(source, png).kind, PageOutcome::Converted);
    EXPECT_EQ(testing::DecodePng(png.written), testing::DecodeBmp(testing::ConvertInMemory(page).bitmap));
    ASSERT_FALSE(png.store_ends.empty());
    if (png.written.size() < 64 * 1024) {
      EXPECT_EQ(png.store_ends.size(), 1u);
    }
    // One write for each full 64 KB and one for the rest: a PNG of 200,000 bytes may take 3 + 1 =
    // 4.
    EXPECT_LE(png.store_ends.size(), png.written.size() / (64 * 1024) + 1);
    // Stops before the last write, which ends wherever the PNG does. Written as an addition, since
    // subtracting from an unsigned size could wrap.
    for (std::size_t write = 0; write + 1 < png.store_ends.size(); ++write) {
      EXPECT_EQ(png.store_ends[write] % (64 * 1024), 0u) << "write " << write;
    }
  }
}

TEST(PngOutput, PagesNoPngCanShowFailAndLoseNothing) {
  struct Case {
    const char* name;
    std::string page;
    std::string message;  // before the page's path
  };
  const std::string too_large = "Error: Picture too large for a PNG-file, more than 1000000 pixels wide or tall: ";
  const std::string no_picture = "Error: No picture for a PNG-file, ";
  // The sizes stand just past the limits: 1,000,001 pixels against the million that the test above
  // accepts, and two bytes where a pixel needs three. Four billion pixels of three bytes also
  // exceed what 32 bits can count, so a row size worked out in 32 bits would wrap.
  const std::vector<Case> cases = {
      {"width 0", testing::ModePage(0, 5, ColourMode::Direct, testing::Ramp(30)), no_picture + "the width or the height is 0: "},
      {"height 0", testing::ModePage(5, 0, ColourMode::Direct, testing::Ramp(30)), no_picture + "the width or the height is 0: "},
      {"no data", testing::ModePage(5, 5, ColourMode::Direct, {}), no_picture + "the data holds no whole pixel: "},
      {"two pixel bytes", testing::ModePage(5, 5, ColourMode::Direct, {1, 2}), no_picture + "the data holds no whole pixel: "},
      {"a million and one pixels wide", testing::ModePage(1'000'001, 1, ColourMode::Direct, testing::Ramp(30)), too_large},
      {"four billion pixels wide", testing::ModePage(4'000'000'000u, 1, ColourMode::Direct, testing::Ramp(30)), too_large},
      {"a million and one rows", TallPage(1'000'001), too_large},
      {"overlong line", testing::ModePage(1, 1, ColourMode::Direct, {1, 2, 3}) + "1234\n",
       "Error: Line 13 is longer than three characters: "},
  };
  const std::string earlier = "an earlier PNG";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), c.page);
    // A PNG is already there under the output's name, so a conversion that opened or emptied it
    // before finding the page unfit would show.
    testing::WriteFileBytes(dir.File("x.png"), earlier);
    std::string message;
    EXPECT_FALSE(ConvertHtmlFile(dir.File("x.html"), message, OutputFormat::Png));
    // The message ends in the path of the page, not that of the PNG, because here the page is at
    // fault.
    EXPECT_EQ(message, c.message + dir.File("x.html"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.html", "x.png"}));
    // The earlier file must keep its bytes, not just its name.
    EXPECT_EQ(testing::ReadFileBytes(dir.File("x.png")), Bytes(earlier.begin(), earlier.end()));
  }
}

// A disk that fills up halfway through the PNG.
TEST(PngOutput, AWriteErrorFailsAndLeavesNothingBehind) {
  testing::TempDir dir;
  const std::string page = dir.File("x.html");
  // 300,000 bytes of noise stay near that size in the PNG, well past the limit set below, so the
  // write fails partway and not at the start.
  testing::WriteFileBytes(page, testing::ModePage(500, 200, ColourMode::Direct, Noise(500 * 200 * 3)));
  const std::string earlier = "an earlier PNG";
  testing::WriteFileBytes(dir.File("x.png"), earlier);

  // Run in a child because the limit and the ignored signal hold for a whole process, and would
  // otherwise stay in force for the tests that follow.
  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    // By default this signal ends a process that writes past its limit. Ignored, it lets the write
    // return an error, which the conversion can then report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {100'000, 100'000};  // the PNG of noise needs about 300,000 bytes
    // Tells the parent that the limit could not be set, which it turns into a skip and not a
    // failure.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return testing::kCannotRunHere;
    // The conversion writes its message straight into the report, which is how the parent gets to
    // compare it.
    return ConvertHtmlFile(page, report, OutputFormat::Png) ? 0 : 1;
  });

  // Comes before the checks below, which mean nothing if the limit was never in force.
  if (run.exited && run.exit_code == testing::kCannotRunHere) GTEST_SKIP() << "cannot limit the file size here";
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  // Names the PNG and not the page, since the output is what failed.
  EXPECT_EQ(run.report, "Error: Couldn't write PNG-file: " + dir.File("x.png"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.html", "x.png"}));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("x.png")), Bytes(earlier.begin(), earlier.end()));
}

// The four characters are "html" without its dot, so "/caps/shot1." stays and takes the new
// ending. Earlier dots, as in "a.b.html", play no part.
TEST(OutputPathFor, ReplacesTheLastFourCharacters) {
  EXPECT_EQ(OutputPathFor("/caps/shot1.html", OutputFormat::Png), "/caps/shot1.png");
  EXPECT_EQ(OutputPathFor("a.b.html", OutputFormat::Png), "a.b.png");
  EXPECT_EQ(OutputPathFor("a.b.html", OutputFormat::Bitmap), "a.b.bmp");
}

}  // namespace
}  // namespace quillet
