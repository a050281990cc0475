// Conversions on several threads at once. ConvertHtmlFile shares nothing
// between calls (each has its own files, buffers and temporary name), so
// many calls at once in one folder, several of them for the same target,
// give the files and messages of one call after the other. A batch with
// several jobs reports exactly what it reports with one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "conversion/batch/batch_places.h"
#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "conversion/batch/drop_batch.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

Bytes Ramp(std::size_t count, unsigned step) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i * step));
  return bytes;
}

// Pages of every mode and of different sizes, and two that fail.
std::vector<std::string> WritePages(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < 10; ++i) {
    const auto mode = static_cast<ColourMode>(i % 5);
    const std::uint32_t width = 50 + 97 * i;
    const std::string name = "page" + std::to_string(i) + ".html";
    testing::WriteFileBytes(dir.File(name), testing::PageText(width, 40, testing::FormatByte(mode, i % 2 == 1),
                                                              Ramp(width * 40 * 3 / (1 + i % 5), 7 + i)));
    names.push_back(name);
  }
  testing::WriteFileBytes(dir.File("overlong.html"), "1\n2\n1234\n");
  testing::WriteFileBytes(dir.File("empty.html"), testing::PageText(0, 3, 0, Ramp(9, 1)));
  names.insert(names.end(), {"overlong.html", "empty.html", "missing.html"});
  return names;
}

struct Conversion {
  std::string name;
  OutputFormat format;
};

// What converting `conversion` in `dir` says, with the folder left out.
std::string Convert(const testing::TempDir& dir, const Conversion& conversion) {
  std::string message;
  ConvertHtmlFile(dir.File(conversion.name), message, conversion.format);
  for (std::size_t at; (at = message.find(dir.path())) != std::string::npos;) message.erase(at, dir.path().size());
  return message;
}

std::map<std::string, Bytes> FilesIn(const testing::TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : dir.Entries()) files[name] = testing::ReadFileBytes(dir.File(name));
  return files;
}

TEST(ConvertHtmlFile, RunsOnSeveralThreadsAtOnce) {
  testing::TempDir sequential_dir;
  std::vector<Conversion> conversions;
  for (const std::string& name : WritePages(sequential_dir)) {
    conversions.push_back({name, OutputFormat::Bitmap});
    conversions.push_back({name, OutputFormat::Png});
  }
  std::vector<std::string> expected;
  for (const Conversion& conversion : conversions) expected.push_back(Convert(sequential_dir, conversion));

  // Every thread converts every page, each starting elsewhere in the list,
  // so that each target is written by several threads at once.
  testing::TempDir dir;
  WritePages(dir);
  constexpr std::size_t kThreads = 6;
  std::vector<std::vector<std::string>> messages(kThreads, std::vector<std::string>(conversions.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t step = 0; step < conversions.size(); ++step) {
        const std::size_t i = (step + t * 3) % conversions.size();
        messages[t][i] = Convert(dir, conversions[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(messages[t], expected) << "thread " << t;
  EXPECT_EQ(FilesIn(dir), FilesIn(sequential_dir)) << "the same files, and no temporary file left";
}

// Records the batch as one string of events, and the threads it came on.
struct Recorder : BatchObserver {
  explicit Recorder(std::string folder) : folder(std::move(folder)) {}
  void Started(std::size_t total) override { Note("[start " + std::to_string(total) + "]"); }
  void Appended(std::string_view text) override { Note(std::string(text)); }
  void Advanced(std::size_t done) override { Note("[" + std::to_string(done) + "]"); }
  void Note(std::string event) {
    for (std::size_t at; (at = event.find(folder)) != std::string::npos;) event.erase(at, folder.size());
    events += event;
    if (std::this_thread::get_id() != caller) events += "[on another thread]";
  }
  std::string folder;
  std::string events;
  std::thread::id caller = std::this_thread::get_id();
};

TEST(DropBatch, JobsChangeNothingButTheSpeed) {
  for (OutputFormat format : {OutputFormat::Bitmap, OutputFormat::Png}) {
    SCOPED_TRACE(format == OutputFormat::Png ? "PNG" : "bitmap");
    testing::TempDir sequential_dir;
    std::vector<std::string> paths;
    for (const std::string& name : WritePages(sequential_dir)) paths.push_back(sequential_dir.File(name));
    paths.insert(paths.begin() + 3, sequential_dir.File("notes.txt"));
    Recorder sequential(sequential_dir.path());
    const BatchOutcome expected = RunDropBatch(paths, sequential, {format, 1});
    ASSERT_EQ(expected.converted, format == OutputFormat::Png ? 10u : 11u) << "a width of 0 is no picture";

    for (unsigned jobs : {2u, 5u, 64u}) {
      SCOPED_TRACE(jobs);
      testing::TempDir dir;
      WritePages(dir);
      for (std::string& path : paths) path = dir.File(path.substr(path.rfind('/') + 1));
      Recorder parallel(dir.path());
      const BatchOutcome outcome = RunDropBatch(paths, parallel, {format, jobs});
      EXPECT_EQ(outcome.converted, expected.converted);
      EXPECT_EQ(outcome.total, expected.total);
      EXPECT_EQ(parallel.events, sequential.events);
      EXPECT_EQ(FilesIn(dir), FilesIn(sequential_dir));
    }
  }
}

// A page that is a link to another page's bitmap reads that bitmap as the
// batch leaves it by its turn: with one job the earlier page has replaced
// it by then. The earlier page is large, so that with several jobs the
// link would otherwise be read long before.
TEST(DropBatch, APageThatIsAnotherPagesOutputIsReadInItsTurn) {
  struct Case {
    const char* name;
    bool earlier_bitmap;  // a page's text, which converts, in the bitmap's place
    const char* link;     // x.html links to it
  };
  const std::vector<Case> cases = {
      {"the bitmap does not exist yet", false, "y.bmp"},
      {"an earlier bitmap is replaced", true, "y.bmp"},
      {"through the folder", true, "../pages/y.bmp"},
  };
  const std::string large = testing::PageText(1000, 1000, 0, Ramp(3'000'000, 11));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (unsigned jobs : {1u, 4u}) {
      SCOPED_TRACE(jobs);
      testing::TempDir dir;
      std::filesystem::create_directory(dir.File("pages"));
      testing::WriteFileBytes(dir.File("pages/y.html"), large);
      if (c.earlier_bitmap) testing::WriteFileBytes(dir.File("pages/y.bmp"), testing::PageText(1, 1, 0, {1, 2, 3}));
      std::filesystem::create_symlink(c.link, dir.File("pages/x.html"));
      Recorder recorder(dir.path());
      RunDropBatch({dir.File("pages/y.html"), dir.File("pages/x.html")}, recorder, {OutputFormat::Bitmap, jobs});
      if (jobs == 1) {
        expected = recorder.events;
        EXPECT_NE(expected.find("Error: Line 1 is longer than three characters"), std::string::npos) << expected;
      }
      EXPECT_EQ(recorder.events, expected);
    }
  }
}

// Which pages wait for every page before them, in both directions a page
// can meet another's output; the others run ahead.
TEST(PagesThatWaitTheirTurn, AreThoseThatMeetAnEarlierPagesOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::vector<bool> waits;
  };
  const std::vector<Case> cases = {
      {"pages of their own", {"a.html", "b.html", "pages/c.html"}, {false, false, false}},
      {"a link to an earlier page's bitmap", {"y.html", "to-y.html"}, {false, true}},
      {"a link to a later page's bitmap", {"to-y.html", "y.html"}, {false, true}},
      {"the same page twice", {"a.html", "b.html", "a.html"}, {false, false, true}},
      {"the same page through a linked folder", {"pages/c.html", "linked/c.html"}, {false, true}},
      {"a link to a link to a bitmap", {"y.html", "to-to-y.html"}, {false, true}},
  };
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("pages"));
  std::filesystem::create_directory_symlink("pages", dir.File("linked"));
  std::filesystem::create_symlink("y.bmp", dir.File("to-y.html"));
  std::filesystem::create_symlink("to-y.html", dir.File("to-to-y.html"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pages;
    for (const std::string& page : c.pages) pages.push_back(dir.File(page));
    EXPECT_EQ(PagesThatWaitTheirTurn(pages, OutputFormat::Bitmap), c.waits);
  }
}

}  // namespace
}  // namespace quillet
