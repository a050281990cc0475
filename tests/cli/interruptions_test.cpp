// quillet-convert ended or hindered from outside, as an unlucky admin sees
// it: a signal in the middle of a large conversion, standard output closed
// or full or read by a reader that goes away, and fewer open files than
// its jobs would take. Nothing is left behind, nothing that was there is
// lost, and the report reads as it would have.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "conversion/page/capture_page.h"
#include "tests/cli/convert_process.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::ProcessRun;
using testing::RunConvert;

// Runs of 257 Grey2 bytes: a page of 900 KB whose bitmap takes 300 MB, so
// that a conversion is under way long enough to be ended halfway. Its
// header claims those rows too, so that a PNG holds and encodes them all.
std::string LongConversionPage() {
  std::string page = testing::PageText(1024, 100'000, testing::FormatByte(ColourMode::Grey2, true), {});
  for (int run = 0; run < 100'000; ++run) page += "27\n27\n-1\n";
  return page;
}

TEST(InterruptedConversion, LeavesNothingBehindAndKeepsTheOlderBitmap) {
  const std::string page = LongConversionPage();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    for (const char* format : {"", "--png"}) {
      SCOPED_TRACE(format);
      testing::TempDir dir;
      testing::WriteFileBytes(dir.File("big.html"), page);
      testing::WriteFileBytes(dir.File("big.bmp"), "an earlier bitmap");
      testing::WriteFileBytes(dir.File("big.png"), "an earlier PNG");
      std::vector<std::string> arguments = {"-j", "2", "big.html", "big.html"};
      if (*format) arguments.insert(arguments.begin(), format);
      testing::RunningConvert convert(dir.path(), arguments);

      // The PNG's rows are held until the page ends: it is ended while it reads.
      if (*format) {
        usleep(100'000);
      } else {
        ASSERT_TRUE(convert.AwaitWritten(dir.path(), 4 << 20)) << "it ended before it was interrupted";
      }
      kill(convert.pid(), signal);

      EXPECT_EQ(convert.AwaitEnd(), signal) << "it ends by the signal, as before";
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.bmp", "big.html", "big.png"}));
      EXPECT_EQ(testing::ReadFileBytes(dir.File("big.bmp")), testing::Bytes({'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e',
                                                                              'r', ' ', 'b', 'i', 't', 'm', 'a', 'p'}));
    }
  }
}

// Large enough that conversions on two threads overlap.
const std::string kPage = [] {
  testing::Bytes pixels(160 * 120 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return testing::PageText(160, 120, 0, pixels);
}();

std::vector<std::string> WritePages(const testing::TempDir& dir, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back("page" + std::to_string(i) + ".html");
    testing::WriteFileBytes(dir.File(names.back()), kPage);
  }
  return names;
}

void ExpectEveryBitmap(const testing::TempDir& dir, const std::vector<std::string>& pages) {
  std::vector<std::string> expected;
  for (const std::string& page : pages) {
    const std::string bitmap = page.substr(0, page.size() - 4) + "bmp";
    EXPECT_EQ(testing::ReadFileBytes(dir.File(bitmap)), testing::ConvertWithModel(kPage)) << bitmap;
    expected.insert(expected.end(), {bitmap, page});
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Entries(), expected) << "no temporary file left";
}

// Where the report goes, set up in the child before quillet-convert starts.
// A page then takes descriptor 0 and its bitmap descriptor 1.
void CloseStandardInputAndOutput() {
  close(0);
  close(1);
}
void StandardOutputToAFullDisk() {
  const int full = open("/dev/full", O_WRONLY);
  dup2(full, 1);
  close(full);
}
void StandardOutputToAGoneReader() {
  int ends[2];
  if (pipe(ends) != 0) _exit(125);
  close(ends[0]);
  dup2(ends[1], 1);
  close(ends[1]);
}

TEST(ReportFault, NeverCutsAConversionAndFailsOnlyWhenTheReportIsLost) {
  struct Case {
    const char* name;
    std::function<void()> report_to;
    int status;
    std::string error_starts;
  };
  const std::vector<Case> cases = {
      // Had a bitmap taken descriptor 1, report lines would be written into it.
      {"closed", CloseStandardInputAndOutput, 0, ""},
      {"a full disk", StandardOutputToAFullDisk, 1, "quillet-convert: couldn't write the report: "},
      {"a reader gone", StandardOutputToAGoneReader, 1, "quillet-convert: couldn't write the report: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    std::vector<std::string> pages = WritePages(dir, 24);
    std::vector<std::string> arguments = {"-j", "2"};
    arguments.insert(arguments.end(), pages.begin(), pages.end());

    const ProcessRun run = RunConvert(dir.path(), arguments, c.report_to);

    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.err.starts_with(c.error_starts)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.error_starts.empty() ? 0 : 1) << run.err;
    ExpectEveryBitmap(dir, pages);
  }
}

TEST(OpenFileLimit, CapsTheJobsSoThatTheReportIsTheOneOfOneJob) {
  testing::TempDir sequential_dir;
  std::vector<std::string> pages = WritePages(sequential_dir, 120);
  std::vector<std::string> arguments = {"-j", "1"};
  arguments.insert(arguments.end(), pages.begin(), pages.end());
  const ProcessRun sequential = RunConvert(sequential_dir.path(), arguments);
  ASSERT_EQ(sequential.status, 0) << sequential.out;

  testing::TempDir dir;
  WritePages(dir, 120);
  arguments[1] = "1024";
  const ProcessRun parallel = RunConvert(dir.path(), arguments, [] {
    const rlimit few = {48, 48};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(125);
  });

  EXPECT_EQ(parallel.out, sequential.out);
  EXPECT_EQ(parallel.status, 0);
  ExpectEveryBitmap(dir, pages);
}

}  // namespace
}  // namespace quillet
