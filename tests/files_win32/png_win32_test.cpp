// PNGs from Windows' own encoder: decoded again by Windows, a PNG must show
// exactly the picture the bitmap of the same page shows, and an output
// that stops taking bytes fails the PNG and leaves nothing behind.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conversion/html_file_conversion.h"
#include "conversion/page_conversion.h"
#include "conversion/png/png_picture.h"
#include "conversion/png/png_writer.h"
#include "tests/support/capture_pages.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

// Values that differ from one to the next, so that a pixel or a row in the
// wrong place shows.
Bytes Noise(std::size_t count) {
  std::mt19937 random(5);
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  return bytes;
}

TEST(WindowsPng, ShowsWhatTheBitmapShows) {
  struct Case {
    const char* name;
    std::string page;
  };
  const std::vector<Case> cases = {
      {"one pixel", testing::ModePage(1, 1, ColourMode::Direct, {10, 20, 30})},
      {"odd width", testing::ModePage(3, 2, ColourMode::Direct, testing::Ramp(3 * 2 * 3))},
      {"partial last row and a pixel cut short", testing::ModePage(5, 3, ColourMode::Direct, testing::Ramp(5 * 2 * 3 + 2 * 3 + 2))},
      {"Chroma420, odd width", testing::ModePage(3, 4, ColourMode::Chroma420, testing::Ramp(7 + 3 + 7 + 3))},
      {"Grey2, packed", testing::ModePage(6, 2, ColourMode::Grey2, {0xE4, 0xE4, 3, 0x1B}, true)},
      {"several bands of noise", testing::ModePage(333, 1100, ColourMode::Direct, Noise(333 * 1100 * 3))},
      {"bands beyond the first 16 MB, deflated", testing::StripesPage(1001, 9000, 6000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), c.page);
    std::string message;
    EXPECT_TRUE(ConvertHtmlFile(dir.File("x.html"), message, OutputFormat::Png));
    EXPECT_EQ(message, "Converted HTML-file successfully to " + dir.File("x.png") + ".");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.html", "x.png"}));
    const std::optional<testing::Picture> decoded = testing::DecodePng(testing::ReadFileBytes(dir.File("x.png")));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded, testing::DecodeBmp(testing::ConvertInMemory(c.page).bitmap));
  }
}

// An output that takes a number of bytes and then fails, like a full disk.
class FillingOutput : public ByteOutput {
 public:
  explicit FillingOutput(std::size_t room) : room_(room) {}
  bool Store(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > room_) return false;
    room_ -= bytes.size();
    return true;
  }

 private:
  std::size_t room_;
};

TEST(WindowsPng, AnOutputThatFillsUpFailsThePng) {
  const std::string page = testing::ModePage(500, 200, ColourMode::Direct, Noise(500 * 200 * 3));
  for (std::size_t room : {0u, 100u, 100'000u}) {
    MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
    FillingOutput output(room);
    EXPECT_EQ(ConvertPageToPng(source, output).kind, PageOutcome::WriteFailed) << room << " bytes of room";
  }
  MemoryPage source(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
  FillingOutput output(10'000'000);
  EXPECT_EQ(ConvertPageToPng(source, output).kind, PageOutcome::Converted) << "room enough";
}

// Each conversion sets up COM on its own thread and encodes on its own.
TEST(WindowsPng, PngsOnSeveralThreadsAtOnce) {
  testing::TempDir dir;
  std::vector<std::string> texts;
  std::vector<std::string> paths;
  for (std::uint32_t i = 0; i < 8; ++i) {
    texts.push_back(testing::ModePage(40 + i, 30, ColourMode::Direct, Noise((40 + i) * 30 * 3)));
    paths.push_back(dir.File("p" + std::to_string(i) + ".html"));
    testing::WriteFileBytes(paths.back(), texts.back());
  }
  std::vector<std::string> messages(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    threads.emplace_back([&, i] { ConvertHtmlFile(paths[i], messages[i], OutputFormat::Png); });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string png = OutputPathFor(paths[i], OutputFormat::Png);
    EXPECT_EQ(messages[i], "Converted HTML-file successfully to " + png + ".");
    EXPECT_EQ(testing::DecodePng(testing::ReadFileBytes(png)),
              testing::DecodeBmp(testing::ConvertInMemory(texts[i]).bitmap));
  }
}

}  // namespace
}  // namespace quillet
