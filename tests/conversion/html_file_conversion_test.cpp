/*
 * Converts single pages with ConvertHtmlFile and checks the three things a caller sees: the
 * result, the message and the files in the folder. Successes are compared with an expected header
 * and pixel bytes. Failures start with an earlier bitmap or a folder in the output's place, and
 * must leave it and the folder's list of names as they were. A write error is provoked in a child
 * process, which reports back through a pipe.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;
using testing::TempDir;

const std::string kPage = testing::PageText(2, 1, 0, {1, 2, 3, 4, 5, 6});
const std::string kOldBitmap = "an earlier bitmap";

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ConvertHtmlFile, WritesTheBitmapBesideThePage) {
  TempDir dir;
  const std::string page = dir.File("a.b.html");
  testing::WriteFileBytes(page, kPage);
  // The message starts out filled to show that the conversion replaces it and does not append to
  // it.
  std::string message = "left over";
  ASSERT_TRUE(ConvertHtmlFile(page, message));
  EXPECT_EQ(message, "Converted HTML-file successfully to " + dir.File("a.b.bmp") + ".");
  EXPECT_EQ(testing::ReadFileBytes(dir.File("a.b.bmp")), Concat(testing::BmpHeader(2, 1), {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.b.bmp", "a.b.html"}));
}

TEST(ConvertHtmlFile, NineValuesGiveAHeaderOnly) {
  TempDir dir;
  // The page claims 7 by 3 pixels but brings none. The header is written with the claimed size all
  // the same, and the two empty lines at the end add no values.
  testing::WriteFileBytes(dir.File("x.html"), testing::PageText(7, 3, 0, {}) + "\n\n");
  std::string message;
  ASSERT_TRUE(ConvertHtmlFile(dir.File("x.html"), message));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")), testing::BmpHeader(7, 3));
}

TEST(ConvertHtmlFile, ReplacesAnExistingBitmapAndKeepsItsPermissions) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("x.html"), kPage);
  testing::WriteFileBytes(dir.File("x.bmp"), kOldBitmap);
  // A file newly created with the usual 0644 would fail the check below, so the mode has to be
  // carried over from the old bitmap.
  std::filesystem::permissions(dir.File("x.bmp"), std::filesystem::perms(0640));
  std::string message;
  ASSERT_TRUE(ConvertHtmlFile(dir.File("x.html"), message));
  // The 54 header bytes and the 6 pixel bytes, with no padding after the row.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")).size(), 60u);
  EXPECT_EQ(std::filesystem::status(dir.File("x.bmp")).permissions(), std::filesystem::perms(0640));
}

// Every failure: its message, and an existing bitmap left byte-identical
// with no temporary file beside it.
TEST(ConvertHtmlFile, FailuresLoseNothing) {
  struct Case {
    const char* name;
    std::string page;        // written to x.html unless empty
    bool page_is_folder;
    bool bitmap_is_folder;
    std::string message;     // before the path
    // Tells whether the message ends in the bitmap's path instead of the page's.
    bool names_bitmap;
  };
  // An overlong line is reported even without a line feed, but a ninth value without one is not
  // counted, which leaves 8. In the large page 9 header lines and 400 * 300 * 3 = 360,000 data
  // lines come first, so the bad line is number 360,010.
  const std::vector<Case> cases = {
      {"missing page", "", false, false, "Error: Couldn't open HTML-file: ", false},
      {"page is a folder", "", true, false, "Error: Couldn't open HTML-file: ", false},
      {"bitmap is a folder", kPage, false, true, "Error: Couldn't create BMP-file: ", true},
      {"overlong line", kPage + "1234\n", false, false, "Error: Line 16 is longer than three characters: ", false},
      {"overlong last line", kPage + "-128", false, false, "Error: Line 16 is longer than three characters: ",
       false},
      // The page is read once: by the time its last line proves too long,
      // its first 360 KB of pixels have gone to the bitmap's file.
      {"overlong line after a page of pixels", testing::PageText(400, 300, 0, testing::Bytes(360'000, 7)) + "1234\n",
       false, false, "Error: Line 360010 is longer than three characters: ", false},
      {"eight values", "1\n1\n1\n1\n1\n1\n1\n1\n", false, false,
       "Error: Only 8 values, a capture page needs at least 9: ", false},
      {"ninth value without line feed", "1\n1\n1\n1\n1\n1\n1\n1\n0", false, false,
       "Error: Only 8 values, a capture page needs at least 9: ", false},
      {"empty page", "\n\n", false, false, "Error: Only 0 values, a capture page needs at least 9: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string page = dir.File("x.html");
    const std::string bitmap = dir.File("x.bmp");
    if (c.page_is_folder) std::filesystem::create_directory(page);
    // An empty string means that no file is written, so the empty page case has to hold line
    // feeds.
    if (!c.page.empty()) testing::WriteFileBytes(page, c.page);
    if (c.bitmap_is_folder) {
      std::filesystem::create_directory(bitmap);
    } else {
      testing::WriteFileBytes(bitmap, kOldBitmap);
    }
    // Taken after the set-up, so that a temporary file left behind shows up as an additional name.
    const auto before = dir.Entries();
    std::string message;
    EXPECT_FALSE(ConvertHtmlFile(page, message));
    EXPECT_EQ(message, c.message + (c.names_bitmap ? bitmap : page));
    EXPECT_EQ(dir.Entries(), before);
    if (!c.bitmap_is_folder) {
      EXPECT_EQ(testing::ReadFileBytes(bitmap), AsBytes(kOldBitmap));
    }
  }
}

// A disk that fills up: the conversion fails, and what was there stays.
TEST(ConvertHtmlFile, AWriteErrorFailsAndLeavesNothingBehind) {
  TempDir dir;
  const std::string page = dir.File("x.html");
  // The 10,000 data values become 30,000 pixel bytes, well beyond the limit of 16,384 set below.
  // Both files are written before that limit exists.
  testing::WriteFileBytes(page, testing::PageText(100, 100, 0x40, Bytes(10000, 7)));
  testing::WriteFileBytes(dir.File("x.bmp"), kOldBitmap);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // The limit applies to a whole process, and an unprivileged one cannot raise its hard limit
  // again. Setting it in a child keeps it away from the other tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills a process that writes past the limit. Ignored, it lets the
    // write fail with an error that the conversion can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {16 * 1024, 16 * 1024};  // the bitmap needs 30,054 bytes
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message;
    const bool converted = ConvertHtmlFile(page, message);
    [[maybe_unused]] auto written = write(pipe_ends[1], message.data(), message.size());
    // Leaves at once, without destructors or exit handlers, so the child neither cleans up the
    // folder the parent still checks nor runs on into the remaining tests.
    _exit(converted ? 0 : 1);
  }
  // With the parent's copy of the write end open, the read below would wait forever if the child
  // ended without writing.
  close(pipe_ends[1]);
  char buffer[512];
  const auto length = read(pipe_ends[0], buffer, sizeof buffer);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit status to compare, so that is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0),
            "Error: Couldn't write BMP-file: " + dir.File("x.bmp"));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")), AsBytes(kOldBitmap));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.bmp", "x.html"}));
}

// The dot is not among the four characters and stays: "a.b.html" loses "html", gains "bmp" and
// keeps its inner dot.
TEST(OutputPathFor, ReplacesTheLastFourCharacters) {
  EXPECT_EQ(OutputPathFor("/caps/shot1.html", OutputFormat::Bitmap), "/caps/shot1.bmp");
  EXPECT_EQ(OutputPathFor("a.b.html", OutputFormat::Bitmap), "a.b.bmp");
  EXPECT_EQ(OutputPathFor(".html", OutputFormat::Bitmap), ".bmp");
}

}  // namespace
}  // namespace quillet
