// quillet-convert --png and -j/--jobs, run as a user runs them: PNGs that
// pngcheck accepts beside the pages, and a report that is byte for byte
// the same however many files are converted at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/convert_process.h"
#include "tests/support/capture_pages.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;
using testing::ProcessRun;
using testing::RunConvert;

// Test bytes that don't simply repeat every 256: i * 37 alone would, and i / 251 shifts the
// pattern a little further each time. Byte 0 is 0, while byte 256 is 9472 + 1, which is 1 in eight
// bits.
Bytes Ramp(std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37 + i / 251));
  return bytes;
}

TEST(QuilletConvertPng, WritesPngsBesideThePagesAndReportsThem) {
  testing::TempDir dir;
  const std::string page = testing::PageText(3, 2, 0, Ramp(3 * 2 * 3));
  testing::WriteFileBytes(dir.File("shot.html"), page);
  // A width of 0 leaves nothing to draw although the page holds values, so this page must fail
  // with its own message and leave no empty.png.
  testing::WriteFileBytes(dir.File("empty.html"), testing::PageText(0, 5, 0, Ramp(9)));
  testing::WriteFileBytes(dir.File("notes.txt"), "notes");

  const ProcessRun run = RunConvert(dir.path(), {"--png", "shot.html", "empty.html", "notes.txt"});

  EXPECT_EQ(run.out,
            "3 files to convert...\n\n"
            "Converting: shot.html\nConverted HTML-file successfully to shot.png.\n\n"
            "Converting: empty.html\nError: No picture for a PNG-file, the width or the height is 0: empty.html\n\n"
            "No html-file: notes.txt\n\n"
            "\n--- Converted 1 of 3 files! ---\n");
  EXPECT_EQ(run.err, "");
  // One page of three was converted, and a batch with a failure in it exits with 1 even though the
  // errors stand in the report on standard output.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"empty.html", "notes.txt", "shot.html", "shot.png"}));
  EXPECT_EQ(testing::PngcheckStatus(dir.File("shot.png")), 0);
  // Compares pixels, not file bytes: the same page converted to a bitmap in memory says what the
  // PNG must show, however its rows were compressed.
  EXPECT_EQ(testing::DecodePng(testing::ReadFileBytes(dir.File("shot.png"))),
            testing::DecodeBmp(testing::ConvertInMemory(page).bitmap));
}

// A large page first and small ones after it, so that with several jobs
// later pages are done long before the first; failures and skipped files
// in between.
std::vector<std::string> WriteMixedBatch(const testing::TempDir& dir) {
  // The names in command line order, 20 in all: the large page, 12 small ones, three missing files
  // (i = 1, 5, 9), notes.txt three times (i = 2, 6, 10) and the overlong page. Only the large and
  // the small pages convert, which makes the 13 of 20 that the test below expects.
  std::vector<std::string> names;
  testing::WriteFileBytes(dir.File("large.html"), testing::PageText(640, 480, 0, Ramp(640 * 480 * 3)));
  names.push_back("large.html");
  for (int i = 0; i < 12; ++i) {
    const std::string name = "small" + std::to_string(i) + ".html";
    testing::WriteFileBytes(dir.File(name), testing::PageText(i + 1, 2, 0x40, Ramp(2 * (i + 1))));
    names.push_back(name);
    // Named but never written, so that it fails in the middle of the batch.
    if (i % 4 == 1) names.push_back("missing" + std::to_string(i) + ".html");
    if (i % 4 == 2) names.push_back("notes.txt");
  }
  testing::WriteFileBytes(dir.File("notes.txt"), "notes");
  testing::WriteFileBytes(dir.File("overlong.html"), "1234\n");
  names.push_back("overlong.html");
  return names;
}

TEST(QuilletConvertJobs, TheReportIsTheSameByteForByteWhateverTheJobs) {
  for (const char* format : {"", "--png"}) {
    SCOPED_TRACE(format);
    testing::TempDir sequential_dir;
    std::vector<std::string> arguments = WriteMixedBatch(sequential_dir);
    // The empty format stands for bitmaps and must not be passed on, as it would count as an empty
    // argument.
    if (*format) arguments.insert(arguments.begin(), format);
    std::vector<std::string> one_job = {"-j", "1"};
    one_job.insert(one_job.end(), arguments.begin(), arguments.end());
    const ProcessRun sequential = RunConvert(sequential_dir.path(), one_job);
    // The run with one job is the measure for all the others, so the test stops here if it isn't
    // as expected: comparing with a wrong report would prove nothing.
    ASSERT_EQ(sequential.status, 1);
    ASSERT_NE(sequential.out.find("Converted 13 of 20 files!"), std::string::npos) << sequential.out;

    // Each spelling of the option once, with a separate or an attached number, and last no option
    // at all, which leaves the number of jobs to quillet-convert.
    const std::vector<std::vector<std::string>> job_options = {{"-j", "3"}, {"--jobs", "2"}, {"--jobs=8"}, {"-j4"}, {}};
    for (const std::vector<std::string>& jobs : job_options) {
      SCOPED_TRACE(jobs.empty() ? "default" : jobs[0]);
      // A fresh folder for each run, so that files from an earlier one can't stand in for files
      // this one failed to write.
      testing::TempDir dir;
      WriteMixedBatch(dir);
      std::vector<std::string> parallel_arguments = jobs;
      parallel_arguments.insert(parallel_arguments.end(), arguments.begin(), arguments.end());
      const ProcessRun parallel = RunConvert(dir.path(), parallel_arguments);
      EXPECT_EQ(parallel.out, sequential.out);
      EXPECT_EQ(parallel.err, "");
      EXPECT_EQ(parallel.status, sequential.status);
      EXPECT_EQ(dir.Entries(), sequential_dir.Entries()) << "the same files, and no temporary one left";
      // The entries were just compared, so this covers the pages as well as the results: the
      // sources must come through unchanged too.
      for (const std::string& name : dir.Entries()) {
        EXPECT_EQ(testing::ReadFileBytes(dir.File(name)), testing::ReadFileBytes(sequential_dir.File(name))) << name;
      }
    }
  }
}

// An option at the end has no number to read, while "--jobs=" has an empty one and so gets the
// range message with empty quotes. 0 and 1025 lie just outside the range at either end. The status
// is 2, apart from the 1 of a batch in which files failed.
TEST(QuilletConvertJobs, ABadNumberOfJobsIsAUsageError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string range = "the number of jobs must be a whole number from 1 to 1024, not ";
  const std::vector<Case> cases = {
      {{"a.html", "-j"}, "option '-j' needs a number of jobs"},
      {{"--jobs"}, "option '--jobs' needs a number of jobs"},
      {{"-j", "0", "a.html"}, range + "'0'"},
      {{"-j", "two", "a.html"}, range + "'two'"},
      {{"-j", "-3", "a.html"}, range + "'-3'"},
      {{"--jobs=", "a.html"}, range + "''"},
      {{"-j2x", "a.html"}, range + "'2x'"},
      {{"--jobs", "1025", "a.html"}, range + "'1025'"},
  };
  testing::TempDir dir;
  // A page that would convert, so that a bitmap appears beside it if a usage error doesn't stop
  // the run.
  testing::WriteFileBytes(dir.File("a.html"), testing::PageText(1, 1, 0, {1, 2, 3}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ProcessRun run = RunConvert(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("quillet-convert: " + c.error + "\nUsage: quillet-convert")) << run.err;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.html"}) << "a usage error converts nothing";
}

}  // namespace
}  // namespace quillet
