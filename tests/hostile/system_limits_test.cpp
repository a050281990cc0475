// Limits of the system rather than faults of a page: a path longer than
// the system takes in one call, and a process without a file descriptor
// left. The first converts; the second fails with a message that blames
// the system, not the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

const std::string kPage = testing::PageText(2, 1, 0, {1, 2, 3, 4, 5, 6});

// A chain of folders below `base`, each reached from the one before, so
// that the whole path may exceed what the system takes in one call.
// Removes them again, with what the deepest holds.
class DeepFolders {
 public:
  DeepFolders(const std::string& base, const std::string& name, int depth) : base_(base), name_(name) {
    int folder = open(base.c_str(), O_DIRECTORY | O_CLOEXEC);
    path_ = base;
    for (int level = 0; level < depth && folder >= 0; ++level) {
      mkdirat(folder, name.c_str(), 0755);
      const int next = openat(folder, name.c_str(), O_DIRECTORY | O_CLOEXEC);
      close(folder);
      folder = next;
      path_ += "/" + name;
      ++depth_;
    }
    deepest_ = folder;
  }
  ~DeepFolders() {
    for (const std::string& file : files_) unlinkat(deepest_, file.c_str(), 0);
    close(deepest_);
    for (int level = depth_; level > 0; --level) RemoveAt(level);
  }

  const std::string& path() const { return path_; }
  void Write(const std::string& file, const std::string& bytes) {
    files_.push_back(file);
    const int fd = openat(deepest_, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  testing::Bytes Read(const std::string& file) {
    files_.push_back(file);
    testing::Bytes bytes;
    const int fd = openat(deepest_, file.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint8_t buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
    if (fd >= 0) close(fd);
    return bytes;
  }

 private:
  // Removes the folder at `level`, reached from the base anew.
  void RemoveAt(int level) {
    int folder = open(base_.c_str(), O_DIRECTORY | O_CLOEXEC);
    for (int step = 1; step < level && folder >= 0; ++step) {
      const int next = openat(folder, name_.c_str(), O_DIRECTORY | O_CLOEXEC);
      close(folder);
      folder = next;
    }
    unlinkat(folder, name_.c_str(), AT_REMOVEDIR);
    close(folder);
  }

  std::string base_, name_, path_;
  int depth_ = 0;
  int deepest_ = -1;
  std::vector<std::string> files_;
};

TEST(LongPath, ConvertsWhateverItsLength) {
  testing::TempDir dir;
  DeepFolders folders(dir.path(), std::string(250, 'd'), 18);
  ASSERT_GT(folders.path().size(), 4448u);
  folders.Write("x.html", kPage);
  for (const OutputFormat format : {OutputFormat::Bitmap, OutputFormat::Png}) {
    const std::string output = format == OutputFormat::Png ? "x.png" : "x.bmp";
    std::string message;
    EXPECT_TRUE(ConvertHtmlFile(folders.path() + "/x.html", message, format)) << message;
    EXPECT_EQ(message, "Converted HTML-file successfully to " + folders.path() + "/" + output + ".");
    const testing::Bytes bitmap = *testing::ConvertWithModel(kPage);
    if (format == OutputFormat::Bitmap) {
      EXPECT_EQ(folders.Read(output), bitmap);
    } else {
      EXPECT_EQ(testing::DecodePng(folders.Read(output)), testing::PictureOfBitmap(bitmap));
    }
  }
}

// Takes every free file descriptor but `spare`. Returns false when the
// process's limit is too high to fill.
bool LeaveSpareDescriptors(int spare) {
  std::vector<int> taken;
  for (int fd; taken.size() < 1'000'000 && (fd = dup(0)) >= 0;) taken.push_back(fd);
  if (errno != EMFILE || static_cast<int>(taken.size()) < spare) return false;
  for (int i = 0; i < spare; ++i) close(taken[taken.size() - 1 - static_cast<std::size_t>(i)]);
  return true;
}

TEST(NoDescriptorLeft, TheMessageBlamesTheSystem) {
  struct Case {
    int spare;
    std::string message;  // before the path
    const char* path;
  };
  const std::vector<Case> cases = {
      {0, "Error: Too many open files to open HTML-file: ", "x.html"},
      // The page opens; its bitmap finds none left.
      {2, "Error: Too many open files to create BMP-file: ", "x.bmp"},
  };
  testing::TempDir warm_up_dir;
  testing::WriteFileBytes(warm_up_dir.File("x.html"), kPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spare);
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), kPage);
    const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
      // The undefined-behaviour sanitizer reads files of its own the first
      // time it checks a type; one conversion beforehand lets it.
      std::string ignored;
      ConvertHtmlFile(warm_up_dir.File("x.html"), ignored);
      if (!LeaveSpareDescriptors(c.spare)) return testing::kCannotRunHere;
      return ConvertHtmlFile(dir.File("x.html"), report) ? 0 : 1;
    });
    if (run.exited && run.exit_code == testing::kCannotRunHere) GTEST_SKIP() << "the open-file limit is too high to reach";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.report, c.message + dir.File(c.path));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"x.html"});
  }
}

}  // namespace
}  // namespace quillet
