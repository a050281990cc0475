// The temporary file a conversion writes. Where the file system allows,
// it has no name until it is complete; elsewhere its name is hidden beside
// the target, cut on a character boundary, and removed when a signal ends
// the process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "conversion/files/page_file.h"
#include "conversion/files/replacing_file.h"
#include "conversion/page_conversion.h"
#include "conversion/report_text.h"
#include "conversion/files/posix/temporary_files_posix.h"
#include "conversion/files/temporary_name.h"
#include "tests/support/capture_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryName, RepeatsTheTargetsNameCutOnACharacterBoundary) {
  struct Case {
    const char* name;
    std::string target;
    std::string stem;  // what the temporary name repeats of it
  };
  const std::string a95(95, 'a');
  const std::string a94(94, 'a');
  const std::vector<Case> cases = {
      {"a short name", "shot.bmp", "shot.bmp"},
      {"u-umlaut across the cut", a95 + "\xC3\xBC.bmp", a95},
      {"u-umlaut just before the cut", a94 + "\xC3\xBC.bmp", a94 + "\xC3\xBC"},
      {"euro sign across the cut", a94 + "\xE2\x82\xAC.bmp", a94},
      {"emoji across the cut", a95 + "\xF0\x9F\x98\x80.bmp", a95},
      {"stray continuation bytes, which no cut can mend", a95 + "\x80\x80\x80\x80.bmp", a95 + "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = TemporaryNameFor(c.target, "unique");
    EXPECT_EQ(name, "." + c.stem + ".unique.part");
    EXPECT_LE(name.size(), 1 + kTemporaryNameStem + 12);
  }
}

// The target's place as it is when the file is committed, not as it was
// when it was created: a file that appeared meanwhile is replaced, one
// that went away is made anew, and no hidden name is left either way.
TEST(ReplacingFile, TakesTheTargetsPlaceAsItIsAtTheCommit) {
  for (const bool there_at_first : {false, true}) {
    SCOPED_TRACE(there_at_first ? "a file there at first, gone at the commit" : "a file there only at the commit");
    testing::TempDir dir;
    if (there_at_first) testing::WriteFileBytes(dir.File("x.bmp"), "older");
    PageFolder folder;
    ASSERT_EQ(folder.Open(dir.File("x.html")), PageOpen::Opened);
    ReplacingFile file;
    ASSERT_TRUE(file.Create(folder, "x.bmp"));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(file.Store(bytes));
    if (there_at_first) {
      fs::remove(dir.File("x.bmp"));
    } else {
      testing::WriteFileBytes(dir.File("x.bmp"), "made meanwhile");
    }

    EXPECT_EQ(file.Commit(), FileCommit::Done);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"x.bmp"});
    EXPECT_EQ(testing::ReadFileBytes(dir.File("x.bmp")), testing::Bytes({1, 2, 3}));
  }
}

TEST(ReplacingFile, WhileWrittenHasNoNameOrAHiddenValidOne) {
  const std::string target = std::string(95, 'a') + "\xC3\xBC.bmp";
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "anonymous");
    testing::TempDir dir;
    PageFolder folder;
    ASSERT_EQ(folder.Open(dir.File("x.html")), PageOpen::Opened);
    ReplacingFile file;
    ASSERT_TRUE(file.Create(folder, target, named ? TemporaryNaming::Always : TemporaryNaming::OnlyWhereNeeded));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(file.Store(bytes));

    const std::vector<std::string> entries = dir.Entries();
    if (named) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_TRUE(entries[0].starts_with("." + std::string(95, 'a') + ".")) << entries[0];
      EXPECT_EQ(ReportName(entries[0]), entries[0]) << "valid UTF-8";
    } else {
      EXPECT_EQ(entries, std::vector<std::string>{}) << "no name before it is complete";
    }
    EXPECT_EQ(file.Commit(), FileCommit::Done);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{target});
    EXPECT_EQ(testing::ReadFileBytes(dir.File(target)), testing::Bytes({1, 2, 3}));
  }
}

// Runs of 257 Grey2 bytes: a small page whose bitmap takes 300 MB.
std::string LongConversionPage() {
  std::string page = testing::PageText(1024, 100'000, testing::FormatByte(ColourMode::Grey2, true), {});
  for (int run = 0; run < 100'000; ++run) page += "27\n27\n-1\n";
  return page;
}

// The size of the first hidden file in `folder`, or 0.
std::uintmax_t HiddenFileSize(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(".")) return fs::file_size(entry.path(), error);
  }
  return 0;
}

TEST(NamedTemporaryFile, IsRemovedWhenASignalEndsTheProcess) {
  const std::string page = LongConversionPage();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("big.html"), page);
    testing::WriteFileBytes(dir.File("big.bmp"), "an earlier bitmap");

    const testing::ChildRun run = testing::RunInChild([&](std::string& report) {
      std::signal(signal, SIG_DFL);
      RemoveTemporaryFilesOnSignals();
      // Sent from another thread once the conversion is well under way.
      std::thread sender([&] {
        while (HiddenFileSize(dir.path()) < (4u << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(getpid(), signal);
      });
      sender.detach();
      // The road of one file, with the bitmap's temporary file named.
      PageFolder folder;
      PageFile source;
      ReplacingFile bitmap;
      if (folder.Open(dir.File("big.html")) != PageOpen::Opened || source.Open(folder) != PageOpen::Opened ||
          !bitmap.Create(folder, "big.bmp", TemporaryNaming::Always)) {
        return 1;
      }
      report = ConvertPage(source, bitmap).kind == PageOutcome::Converted ? "converted" : "refused";
      return 0;
    });

    EXPECT_FALSE(run.exited) << "the conversion ended before the signal: " << run.report;
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.bmp", "big.html"}));
    EXPECT_EQ(testing::ReadFileBytes(dir.File("big.bmp")), testing::Bytes({'a', 'n', ' ', 'e', 'a', 'r', 'l', 'i', 'e',
                                                                            'r', ' ', 'b', 'i', 't', 'm', 'a', 'p'}));
  }
}

// Several conversions make their named temporary files at once, and the
// signal's handler runs on one thread while another is making its file:
// that file must not outlive the handler's removal.
TEST(NamedTemporaryFile, NoneIsLeftWhenTheSignalMeetsAFileBeingMade) {
  constexpr int kTries = 40;
  int left_behind = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    testing::TempDir dir;
    const testing::ChildRun run = testing::RunInChild([&](std::string&) {
      std::signal(SIGTERM, SIG_DFL);
      RemoveTemporaryFilesOnSignals();
      PageFolder folder;
      if (folder.Open(dir.File("x.html")) != PageOpen::Opened) return 1;
      // Two makers of files, as with -j 2, while this thread ends the
      // process a little later each try.
      const auto make_files = [&folder] {
        for (;;) {
          ReplacingFile file;
          file.Create(folder, "x.bmp", TemporaryNaming::Always);
        }
      };
      std::thread(make_files).detach();
      std::thread(make_files).detach();
      std::this_thread::sleep_for(std::chrono::microseconds(200 + 97 * attempt));
      kill(getpid(), SIGTERM);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      return 0;
    });
    EXPECT_EQ(run.signal, SIGTERM);
    if (!dir.Entries().empty()) ++left_behind;
  }
  EXPECT_EQ(left_behind, 0) << "of " << kTries << " tries left a temporary file";
}

}  // namespace
}  // namespace quillet
