/*
 * Runs batches of files through RunDropBatch and checks which paths are taken for pages, what the
 * observer is told and in what order, and when the batch stops. The tests put tiny pages into a
 * temporary folder, pass the paths with a Recorder and compare what it collected with the expected
 * text. Its events string shows the order of the calls, its report string the wording alone. A
 * Recorder serves one batch, since nothing clears its strings.
 */
#include "conversion/batch/drop_batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

// Records the batch as one string of events, in the order they came.
struct Recorder : BatchObserver {
  void Started(std::size_t total) override { events += "[start " + std::to_string(total) + "]"; }
  // Text goes into both strings: among the bracketed marks in events, and by itself in report.
  void Appended(std::string_view text) override {
    events += text;
    report += text;
  }
  void Advanced(std::size_t done) override { events += "[" + std::to_string(done) + "]"; }
  void Converted(const std::string& output_path) override { events += "[wrote " + output_path + "]"; }
  std::string events;
  std::string report;
};

TEST(DropBatch, ReportsEveryFileInOrder) {
  testing::TempDir dir;
  const std::string page = dir.File("a.html");
  // This file is never created: its name alone must rule it out, before anything tries to open it.
  const std::string notes = dir.File("notes.txt");
  testing::WriteFileBytes(page, testing::PageText(1, 1, 0, {1, 2, 3}));
  Recorder recorder;
  const BatchOutcome outcome = RunDropBatch({page, notes}, recorder);
  EXPECT_EQ(outcome.converted, 1u);
  EXPECT_EQ(outcome.total, 2u);
  // The written path is announced before the success text, and the running count follows each
  // file's text. The count covers files handled, not converted, so it reaches 2 although one file
  // was refused.
  EXPECT_EQ(recorder.events,
            "[start 2]2 files to convert...\n\n"
            "Converting: " + page + "\n"
            "[wrote " + dir.File("a.bmp") + "]"
            "Converted HTML-file successfully to " + dir.File("a.bmp") + ".\n\n"
            "[1]"
            "No html-file: " + notes + "\n\n"
            "[2]"
            "\n--- Converted 1 of 2 files! ---");
}

TEST(DropBatch, OnlyNamesEndingInLowerCaseHtmlAreConverted) {
  testing::TempDir dir;
  const std::vector<std::string> names = {"PAGE.HTML", "page.htm", "page.html.txt", "html", "x.Html"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(dir.File(name));
    // Each file holds a valid page, so only its name can be the reason it is refused.
    testing::WriteFileBytes(paths.back(), testing::PageText(1, 1, 0, {1, 2, 3}));
  }
  // The name passes but no such file exists, so this path gets as far as opening and fails there.
  // It still counts in the total of 6.
  paths.push_back(dir.File("gone.html"));
  Recorder recorder;
  EXPECT_EQ(RunDropBatch(paths, recorder).converted, 0u);
  std::string expected = "6 files to convert...\n\n";
  for (std::size_t i = 0; i < names.size(); ++i) expected += "No html-file: " + paths[i] + "\n\n";
  expected += "Converting: " + paths.back() + "\nError: Couldn't open HTML-file: " + paths.back() + "\n\n";
  expected += "\n--- Converted 0 of 6 files! ---";
  EXPECT_EQ(recorder.report, expected);
  EXPECT_EQ(dir.Entries().size(), names.size()) << "no bitmap was written";
}

TEST(DropBatch, EmptyBatchAndSingleFile) {
  Recorder empty;
  RunDropBatch({}, empty);
  EXPECT_EQ(empty.events, "[start 0]0 files to convert...\n\n\n--- Converted 0 of 0 files! ---");

  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("one.html"), testing::PageText(1, 1, 0, {1, 2, 3}));
  Recorder single;
  RunDropBatch({dir.File("one.html")}, single);
  // Two of the three line feeds end the file's own text, the third begins the count line.
  EXPECT_TRUE(single.report.ends_with("\n\n\n--- Converted 1 of 1 files! ---"));
}

// A name can hold line feeds that read like report lines of their own; in
// the report it stays one line, and only the page really written is
// announced as written.
TEST(DropBatch, ANameCannotForgeReportLines) {
  testing::TempDir dir;
  const std::string forged = "\nConverted HTML-file successfully to evil.desktop.\n\n\n--- Converted 9 of 9 files! ---";
  const std::string page = dir.File("x" + forged + ".html");
  const std::string not_a_page = dir.File("y" + forged);
  testing::WriteFileBytes(page, testing::PageText(1, 1, 0, {1, 2, 3}));
  Recorder recorder;
  RunDropBatch({page, not_a_page}, recorder);

  // Each line feed in the name is shown as the four characters \x0A, so the text cannot break into
  // further lines.
  const std::string shown = "\\x0AConverted HTML-file successfully to evil.desktop.\\x0A\\x0A\\x0A--- Converted 9 of 9 files! ---";
  const std::string shown_page = dir.File("x" + shown + ".html");
  // Only the report text is escaped. The path in the wrote event keeps its real line feeds, as it
  // must name the file on disk.
  EXPECT_EQ(recorder.events,
            "[start 2]2 files to convert...\n\n"
            "Converting: " + shown_page + "\n"
            "[wrote " + dir.File("x" + forged + ".bmp") + "]"
            "Converted HTML-file successfully to " + dir.File("x" + shown + ".bmp") + ".\n\n"
            "[1]"
            "No html-file: " + dir.File("y" + shown) + "\n\n"
            "[2]"
            "\n--- Converted 1 of 2 files! ---");
  // One pixel takes 3 bytes, and its row is padded to 4 after the 54 header bytes.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("x" + forged + ".bmp")).size(), 54u + 4);
}

// The window asks to stop when it closes: the file in hand is finished,
// no later one is touched, and no count line follows.
TEST(DropBatch, StopsBetweenFilesWhenAsked) {
  struct StopAfterFirst : Recorder {
    // The answer is yes from the first time it is asked, yet a.html must still be converted.
    bool StopRequested() override { return true; }
  };
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("a.html"), testing::PageText(1, 1, 0, {1, 2, 3}));
  testing::WriteFileBytes(dir.File("b.html"), testing::PageText(1, 1, 0, {1, 2, 3}));
  StopAfterFirst recorder;
  const BatchOutcome outcome = RunDropBatch({dir.File("a.html"), dir.File("b.html")}, recorder);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.converted, 1u);
  EXPECT_TRUE(recorder.report.ends_with("Converted HTML-file successfully to " + dir.File("a.bmp") + ".\n\n"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.bmp", "a.html", "b.html"})) << "b.html is not converted";
}

TEST(IsHtmlFileName, ComparesTheLastFiveCharactersExactly) {
  EXPECT_TRUE(IsHtmlFileName("a.html"));
  // Five characters are just enough, while "html" and the empty name below are shorter than the
  // ending and must simply give false.
  EXPECT_TRUE(IsHtmlFileName(".html"));
  EXPECT_FALSE(IsHtmlFileName("html"));
  EXPECT_FALSE(IsHtmlFileName("a.HTML"));
  EXPECT_FALSE(IsHtmlFileName("a.html "));
  EXPECT_FALSE(IsHtmlFileName(""));
}

}  // namespace
}  // namespace quillet
