// Pages that are no regular file, a page whose reads fail, and a page cut
// short or grown by another process while it is being converted: no hang,
// no crash, and a clean outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "conversion/files/page_file.h"
#include "conversion/files/page_folder.h"
#include "conversion/html_file_conversion.h"
#include "conversion/page/page_reader.h"
#include "tests/hostile/folder_snapshot.h"
#include "tests/hostile/large_files.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Far beyond any conversion here: only a hang reaches it.
constexpr unsigned kHangGuardSeconds = 60;

int ConvertReporting(const std::string& page, std::string& report) { return ConvertHtmlFile(page, report) ? 0 : 1; }

// Reading any of these would block forever or never end; a name ending in
// ".html" must not make the converter try.
TEST(NotARegularFile, FailsToOpenWithoutHanging) {
  struct Case {
    const char* name;
    std::function<void(const std::string& page)> make;
  };
  const std::vector<Case> cases = {
      {"FIFO without a writer", [](const std::string& page) { ASSERT_EQ(mkfifo(page.c_str(), 0644), 0); }},
      {"endless device", [](const std::string& page) { fs::create_symlink("/dev/zero", page); }},
      {"empty device", [](const std::string& page) { fs::create_symlink("/dev/null", page); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string page = dir.File("x.html");
    c.make(page);
    testing::WriteFileBytes(dir.File("x.bmp"), "an earlier bitmap");
    const testing::FolderSnapshot before = testing::SnapshotOf(dir.path());

    const testing::ChildRun run =
        testing::RunInChild([&](std::string& report) { return ConvertReporting(page, report); }, kHangGuardSeconds);

    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.report, "Error: Couldn't open HTML-file: " + page);
    EXPECT_EQ(testing::SnapshotOf(dir.path()), before);
  }
}

// A regular file whose reads fail: the memory of the reading process,
// read from address 0, which nothing maps.
TEST(UnreadablePage, FailsWithItsMessageAndLosesNothing) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc here to give a file whose reads fail";
  testing::TempDir dir;
  const std::string page = dir.File("x.html");
  fs::create_symlink("/proc/self/mem", page);
  testing::WriteFileBytes(dir.File("x.bmp"), "an earlier bitmap");
  const testing::FolderSnapshot before = testing::SnapshotOf(dir.path());

  const testing::ChildRun run =
      testing::RunInChild([&](std::string& report) { return ConvertReporting(page, report); }, kHangGuardSeconds);

  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, "Error: Couldn't read HTML-file: " + page);
  EXPECT_EQ(testing::SnapshotOf(dir.path()), before);
}

// Cuts the page to the next of its sizes every tenth of a millisecond, over
// and over, while the child converts it.
class PageCutter {
 public:
  PageCutter(std::string page, std::vector<off_t> sizes) : page_(std::move(page)), sizes_(std::move(sizes)) {}
  void operator()() {
    [[maybe_unused]] const int cut = truncate(page_.c_str(), sizes_[next_++ % sizes_.size()]);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

 private:
  std::string page_;
  std::vector<off_t> sizes_;
  std::size_t next_ = 0;
};

// A page of 32 MB, long enough to be cut many times during one conversion.
// A reader that mapped it into memory would die of SIGBUS when it shrinks;
// grown again, the lost text comes back as NUL bytes without line feeds.
TEST(PageCutShort, WhileConvertingEndsCleanly) {
  constexpr off_t kSize = 32 << 20;
  struct Case {
    const char* name;
    std::vector<off_t> sizes;
  };
  const std::vector<Case> cases = {
      {"shorter and shorter", {kSize * 3 / 4, kSize / 2, kSize / 4, kSize / 8, 1000, 0}},
      {"cut and grown again", {kSize / 2, kSize, kSize / 3, kSize, 100, kSize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string page = dir.File("x.html");
    const std::string head = testing::PageText(4096, 2048, 0, {});
    testing::WriteRepeated(page, head, "200\n", (kSize - head.size()) / 4);
    PageCutter cutter(page, c.sizes);

    const testing::ChildRun run = testing::RunInChild(
        [&](std::string& report) { return ConvertReporting(page, report); }, kHangGuardSeconds, std::ref(cutter));

    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    if (run.exit_code == 0) {
      EXPECT_EQ(run.report, "Converted HTML-file successfully to " + dir.File("x.bmp") + ".");
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.bmp", "x.html"}));
      const testing::Bytes bitmap = testing::ReadFileBytes(dir.File("x.bmp"));
      ASSERT_GE(bitmap.size(), 54u);
      EXPECT_EQ(std::string(bitmap.begin(), bitmap.begin() + 2), "BM");
    } else {
      EXPECT_EQ(run.report.rfind("Error: ", 0), 0u) << run.report;
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"x.html"});
    }
  }
}

// A page written on after it was opened is read as far as it reaches when
// read, not to the size it had when opened: from none at all, from a few
// lines, and from a line cut in two.
TEST(PageGrownAfterOpening, IsReadToItsEnd) {
  struct Count : PageSink {
    void TakeHeader(const PageHeader&) override {}
    void TakeData(std::span<const std::uint8_t> data) override { values += data.size(); }
    std::size_t values = 0;
  };
  const std::string text = testing::PageText(4, 4, 0, testing::Ramp(48));
  for (const std::size_t written_at_open : {std::size_t{0}, std::size_t{6}, text.size() - 3}) {
    SCOPED_TRACE(written_at_open);
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), text.substr(0, written_at_open));
    PageFolder folder;
    ASSERT_EQ(folder.Open(dir.File("x.html")), PageOpen::Opened);
    PageFile page;
    ASSERT_EQ(page.Open(folder), PageOpen::Opened);
    testing::WriteFileBytes(dir.File("x.html"), text);

    Count count;
    const PageReading reading = ReadPage(page, count);
    EXPECT_FALSE(reading.unreadable);
    EXPECT_EQ(reading.values, 9u + 48);
    EXPECT_EQ(count.values, 48u);
  }
}

}  // namespace
}  // namespace quillet
