// A folder mounted a second time elsewhere is still the same folder: a page
// that reaches another page's output through the second mount waits its
// turn, as it does through the first.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/batch/batch_places.h"
#include "conversion/batch/drop_batch.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

// `source` bound at `target` for the life of the object.
class BoundFolder {
 public:
  // A failed mount is kept as text in error_, which stays empty on success; the destructor and the
  // test both go by that.
  BoundFolder(const std::string& source, const std::string& target) : target_(target) {
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) error_ = std::strerror(errno);
  }
  ~BoundFolder() {
    // Undoes only a mount that was made. MNT_DETACH takes the folder out of the tree even while
    // something still uses it.
    if (error_.empty()) umount2(target_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same target a second time.
  BoundFolder(const BoundFolder&) = delete;
  BoundFolder& operator=(const BoundFolder&) = delete;

  const std::string& error() const { return error_; }

 private:
  std::string target_;
  std::string error_;
};

// Keeps the appended text alone, in order of arrival, so two runs can be compared as strings.
class ReportText : public BatchObserver {
 public:
  void Started(std::size_t) override {}
  void Appended(std::string_view appended) override { text.append(appended); }
  void Advanced(std::size_t) override {}
  std::string text;
};

TEST(MountedFolders, APageThatReachesAnOutputThroughASecondMountWaitsItsTurn) {
  const std::string large = testing::PageText(1000, 1000, 0, testing::Ramp(3'000'000));
  std::string expected;
  // One job must come first: its report is what the run with two jobs is measured against.
  for (unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE(jobs);
    testing::TempDir dir;
    std::filesystem::create_directory(dir.File("A"));
    std::filesystem::create_directory(dir.File("B"));
    testing::WriteFileBytes(dir.File("A/x.html"), large);
    testing::WriteFileBytes(dir.File("A/x.bmp"), testing::PageText(1, 1, 0, {1, 2, 3}));  // converts, until replaced
    // The link is relative, so through B it leads to B/x.bmp, which the mount makes the same file
    // as A/x.bmp.
    std::filesystem::create_symlink("x.bmp", dir.File("A/y.html"));
    // Declared after `dir`, so it is destroyed first and the mount is gone before the folder's own
    // cleanup.
    const BoundFolder bound(dir.File("A"), dir.File("B"));
    if (!bound.error().empty()) GTEST_SKIP() << "mounting a folder a second time takes root and a system that allows it: " << bound.error();
    const std::vector<std::string> pages = {dir.File("A/x.html"), dir.File("B/y.html")};

    EXPECT_EQ(PagesThatWaitTheirTurn(pages, OutputFormat::Bitmap), (std::vector<bool>{false, true}));
    ReportText report;
    RunDropBatch(pages, report, {OutputFormat::Bitmap, jobs});
    std::string text = report.text;
    // Each round has its own temporary folder, so its path gives way to a fixed word before the
    // reports are compared.
    for (std::size_t at; (at = text.find(dir.path())) != std::string::npos;) text.replace(at, dir.path().size(), "DIR");
    if (jobs == 1) {
      expected = text;
      // Had y.html not waited, it would have read the small page stored in x.bmp and converted.
      EXPECT_NE(expected.find("Error: Line 1 is longer than three characters: DIR/B/y.html"), std::string::npos)
          << "y.html reads the bitmap x.html has just written: " << expected;
    }
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
}  // namespace quillet
