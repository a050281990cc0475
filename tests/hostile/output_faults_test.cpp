// Places the bitmap cannot go, a disk that fills up halfway, and a link
// planted where the bitmap goes. A conversion that fails says why, leaves
// no file behind and keeps what was there; a link is replaced, never
// written through.
//
// The tests run as root in CI, where permission bits stop no write: the
// permission cases drop to an unprivileged user in a child process and are
// named for it, and they are skipped, saying why, where that is impossible.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "tests/hostile/folder_snapshot.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Grey8 pixels in runs of 257: a page of 64 KB and a bitmap of 6 MB, sent
// to the disk in many writes.
const std::string kPage = [] {
  testing::Bytes runs;
  for (int run = 0; run < 8'000; ++run) runs.insert(runs.end(), {7, 7, 255});
  return testing::PageText(2048, 1024, testing::FormatByte(ColourMode::Grey8, true), runs);
}();
constexpr rlim_t kBitmapSize = 54 + 8'000 * 257 * 3;
const std::string kEarlierBitmap = "an earlier bitmap";

struct OutputFault {
  std::string name;
  // Shapes the folder, as the user who runs the tests.
  std::function<void(const testing::TempDir&)> prepare;
  // Runs in the child just before the conversion. Returns why the case
  // cannot run here, or nothing when it can.
  std::function<std::string(const testing::TempDir&)> constrain;
  std::string message;  // before the bitmap's path
};

void PrintTo(const OutputFault& fault, std::ostream* out) { *out << fault.name; }

// Drops to an unprivileged user who may read the page but whom the bits of
// `path` forbid to write it. Returns why that cannot be done here, or
// nothing.
std::string AsUserWhoMayNotWrite(const testing::TempDir& dir, const std::string& path) {
  if (!testing::DropToUnprivilegedUser()) return "cannot drop from root to an unprivileged user here";
  if (access(dir.File("x.html").c_str(), R_OK) != 0) return "the unprivileged user cannot reach the temporary folder";
  if (access(path.c_str(), W_OK) == 0) return "permission bits do not bind this user";
  return "";
}

std::vector<OutputFault> OutputFaults() {
  return {
      {"FolderNotWritableAsUnprivilegedUser",
       [](const testing::TempDir& dir) { fs::permissions(dir.path(), fs::perms(0555)); },
       [](const testing::TempDir& dir) { return AsUserWhoMayNotWrite(dir, dir.path()); },
       "Error: Couldn't create BMP-file: "},
      // The folder takes new files, so only the target's own bits stand in
      // the way: a rename would replace it all the same.
      {"TargetIsAFileTheUserMayNotWriteAsUnprivilegedUser",
       [](const testing::TempDir& dir) {
         fs::permissions(dir.path(), fs::perms(0777));
         fs::permissions(dir.File("x.bmp"), fs::perms(0444));
       },
       [](const testing::TempDir& dir) { return AsUserWhoMayNotWrite(dir, dir.File("x.bmp")); },
       "Error: Couldn't create BMP-file: "},
      {"TargetIsAFolder",
       [](const testing::TempDir& dir) {
         fs::remove(dir.File("x.bmp"));
         fs::create_directory(dir.File("x.bmp"));
         testing::WriteFileBytes(dir.File("x.bmp/inside.txt"), "kept");
       },
       [](const testing::TempDir&) { return std::string(); },
       "Error: Couldn't create BMP-file: "},
      {"FileSizeLimitHitHalfway", [](const testing::TempDir&) {},
       [](const testing::TempDir&) {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit = {kBitmapSize / 2, kBitmapSize / 2};
         return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : "cannot limit the file size";
       },
       "Error: Couldn't write BMP-file: "},
  };
}

class OutputFaultTest : public ::testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaultTest, FailsWithItsMessageAndLosesNothing) {
  const OutputFault& fault = GetParam();
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("x.html"), kPage);
  testing::WriteFileBytes(dir.File("x.bmp"), kEarlierBitmap);
  // Readable by anyone, whatever the umask: only the bitmap's place is at fault.
  fs::permissions(dir.File("x.html"), fs::perms(0644));
  fault.prepare(dir);
  const testing::FolderSnapshot before = testing::SnapshotOf(dir.path());

  const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
    report = fault.constrain(dir);
    if (!report.empty()) return testing::kCannotRunHere;
    return ConvertHtmlFile(dir.File("x.html"), report) ? 0 : 1;
  });

  if (run.exited && run.exit_code == testing::kCannotRunHere) GTEST_SKIP() << run.report;
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.report, fault.message + dir.File("x.bmp"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(testing::SnapshotOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFaultTest, ::testing::ValuesIn(OutputFaults()),
                         [](const auto& info) { return info.param.name; });

// A folder whose user may make files in it but not list it: its entries
// still reach the disk, and a conversion there succeeds, whether it makes
// the bitmap or replaces one.
TEST(FolderNotReadable, TakesTheBitmapAsUnprivilegedUser) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a bitmap" : "a new bitmap");
    testing::TempDir dir;
    const std::string text = testing::PageText(2, 1, 0, {1, 2, 3, 4, 5, 6});
    testing::WriteFileBytes(dir.File("x.html"), text);
    fs::permissions(dir.File("x.html"), fs::perms(0644));
    if (replacing) {
      testing::WriteFileBytes(dir.File("x.bmp"), kEarlierBitmap);
      fs::permissions(dir.File("x.bmp"), fs::perms(0666));
    }
    fs::permissions(dir.path(), fs::perms(0733));

    const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
      if (!testing::DropToUnprivilegedUser()) {
        report = "cannot drop from root to an unprivileged user here";
        return testing::kCannotRunHere;
      }
      if (access(dir.path().c_str(), R_OK) == 0 || access(dir.path().c_str(), W_OK | X_OK) != 0) {
        report = "permission bits do not bind this user";
        return testing::kCannotRunHere;
      }
      return ConvertHtmlFile(dir.File("x.html"), report) ? 0 : 1;
    });

    fs::permissions(dir.path(), fs::perms(0755));
    if (run.exited && run.exit_code == testing::kCannotRunHere) GTEST_SKIP() << run.report;
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exit_code, 0) << run.report;
    EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")), testing::ConvertWithModel(text));
  }
}

// A link planted where the bitmap goes, pointing at a file that must not
// change, at the page itself, or at a place where no file should appear;
// or a second name of a file elsewhere, which opening the bitmap in place
// would overwrite.
TEST(PlantedLink, IsReplacedAndNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::string target;  // relative to the page's folder
    bool hard;
  };
  const std::vector<Case> cases = {
      {"a file elsewhere", "../elsewhere/precious.txt", false},
      {"the page itself", "x.html", false},
      {"a file that does not exist yet", "../elsewhere/new.txt", false},
      {"a hard link to a file elsewhere", "../elsewhere/precious.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    fs::create_directory(root.File("pages"));
    fs::create_directory(root.File("elsewhere"));
    testing::WriteFileBytes(root.File("elsewhere/precious.txt"), "precious");
    const std::string page = root.File("pages/x.html");
    const std::string text = testing::PageText(2, 1, 0, {1, 2, 3, 4, 5, 6});
    testing::WriteFileBytes(page, text);
    if (c.hard) {
      fs::create_hard_link(root.File("pages/" + c.target), root.File("pages/x.bmp"));
    } else {
      fs::create_symlink(c.target, root.File("pages/x.bmp"));
    }
    const testing::FolderSnapshot elsewhere = testing::SnapshotOf(root.File("elsewhere"));

    std::string message;
    EXPECT_TRUE(ConvertHtmlFile(page, message)) << message;

    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root.File("pages/x.bmp"))));
    EXPECT_EQ(testing::ReadFileBytes(root.File("pages/x.bmp")), testing::ConvertWithModel(text));
    EXPECT_EQ(testing::ReadFileBytes(page), testing::Bytes(text.begin(), text.end()));
    EXPECT_EQ(testing::SnapshotOf(root.File("elsewhere")), elsewhere);
  }
}

}  // namespace
}  // namespace quillet
