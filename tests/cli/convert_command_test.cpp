// quillet-convert run as a user runs it: a separate process, its output
// and its exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/convert_process.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::ProcessRun;
using testing::RunConvert;

// One pixel of three bytes, the smallest page with a picture in both bitmap layouts.
const std::string kPage = testing::PageText(1, 1, 0, {10, 20, 30});

TEST(QuilletConvert, ConvertsPagesAndPrintsTheDropReport) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("shot1.html"), kPage);
  testing::WriteFileBytes(dir.File("shot2.html"), kPage);
  testing::WriteFileBytes(dir.File("notes.txt"), "notes");
  const ProcessRun run = RunConvert(dir.path(), {"shot1.html", "shot2.html", "notes.txt"});
  // The whole output is compared, so order and blank lines count too. The text file is part of the
  // total of 3 although it is never converted.
  EXPECT_EQ(run.out,
            "3 files to convert...\n\n"
            "Converting: shot1.html\nConverted HTML-file successfully to shot1.bmp.\n\n"
            "Converting: shot2.html\nConverted HTML-file successfully to shot2.bmp.\n\n"
            "No html-file: notes.txt\n\n"
            "\n--- Converted 2 of 3 files! ---\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1) << "a skipped file means not everything converted";
  // 54 bytes of headers and one row: 3 pixel bytes, padded to 4.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("shot2.bmp")).size(), 58u);
}

// --unpadded writes the bitmap older tools are built around: every pixel
// byte of the page, no padding, a header whose sizes say width x height;
// the default, the standard bitmap, of the same pages for comparison.
TEST(QuilletConvert, UnpaddedWritesEveryPixelByteWithoutPadding) {
  // Each page strains the layout in its own way. The second declares 5 x 2 pixels, 30 bytes, but
  // asks for 49: three rows of 15 and 4 more. In the third, the pair 0xE4 0xE4 with the count 255
  // is a run of 257 bytes, and the 7 after it starts afresh. The last has no width or height,
  // which only the unpadded layout accepts; it must stay last, as the loop over the standard
  // bitmaps leaves out the final page.
  const std::vector<std::string> pages = {
      kPage,
      testing::PageText(5, 2, 0, testing::Ramp(5 * 3 * 3 + 4)),
      testing::PageText(1366, 3, testing::FormatByte(ColourMode::Grey2, true), {0xE4, 0xE4, 255, 7}),
      testing::PageText(0, 0, 0, {1, 2, 3}),
  };
  testing::TempDir dir;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    names.push_back("p" + std::to_string(i) + ".html");
    testing::WriteFileBytes(dir.File(names.back()), pages[i]);
  }
  std::vector<std::string> arguments = names;
  // Goes into a copy, so that `names` can serve the standard run without the option.
  arguments.insert(arguments.begin(), "--unpadded");
  const ProcessRun unpadded = RunConvert(dir.path(), arguments);
  EXPECT_EQ(unpadded.status, 0) << unpadded.out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(testing::ReadFileBytes(dir.File("p" + std::to_string(i) + ".bmp")),
              testing::ConvertWithModel(pages[i], BitmapLayout::Unpadded));
  }
  // Writes to the same .bmp names as the first run, so the unpadded files have to be compared
  // before this.
  const ProcessRun standard = RunConvert(dir.path(), names);
  EXPECT_EQ(standard.status, 1) << "a page of width 0 has no picture";
  for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(testing::ReadFileBytes(dir.File("p" + std::to_string(i) + ".bmp")), testing::ConvertWithModel(pages[i]));
  }
}

// --no-sync only stops waiting for the disk: the same report, the same
// files, a new one and one replaced, in every output format and with
// several jobs.
TEST(QuilletConvert, NoSyncWritesWhatTheDefaultWrites) {
  const std::string wide = testing::PageText(5, 2, 0, testing::Ramp(5 * 3 * 3 + 4));
  // The first entry of each list only names the option under test; the entries after it go to both
  // runs.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--no-sync"}, {"--no-sync", "--png"}, {"--no-sync", "-j", "2"}}) {
    SCOPED_TRACE(options.size() > 1 ? options[1] : "bitmap");
    // A folder for each run, so that both start from the same files and neither replaces what the
    // other wrote.
    testing::TempDir synced, unsynced;
    for (const testing::TempDir* dir : {&synced, &unsynced}) {
      testing::WriteFileBytes(dir->File("new.html"), kPage);
      testing::WriteFileBytes(dir->File("old.html"), wide);
      testing::WriteFileBytes(dir->File("old.bmp"), "an earlier bitmap");
      testing::WriteFileBytes(dir->File("old.png"), "an earlier PNG");
    }
    // Skips "--no-sync". It is put in front only after the synced run, which must not see it.
    std::vector<std::string> arguments(options.begin() + 1, options.end());
    arguments.insert(arguments.end(), {"new.html", "old.html"});
    const ProcessRun with_sync = RunConvert(synced.path(), arguments);
    arguments.insert(arguments.begin(), "--no-sync");
    const ProcessRun without = RunConvert(unsynced.path(), arguments);
    EXPECT_EQ(without.status, 0) << without.out;
    // The files are named without their folder, so reports from two different folders can be
    // equal.
    EXPECT_EQ(without.out, with_sync.out);
    // All four names are compared whatever the format, so a file that the chosen format should
    // leave alone is covered too: with --png, old.bmp must be the same in both folders.
    for (const char* name : {"new.bmp", "old.bmp", "new.png", "old.png"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(testing::ReadFileBytes(unsynced.File(name)), testing::ReadFileBytes(synced.File(name)));
    }
  }
}

// The ending must be exactly ".html": other case and ".htm" are turned away by name. The missing
// file and the folder pass that test and fail only on opening. "--" ends the options, so "-x.html"
// is taken as a file, and is itself not counted: six arguments, 5 files.
TEST(QuilletConvert, MixedNamesFailuresAndOptionEnd) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("A.HTML"), kPage);
  testing::WriteFileBytes(dir.File("b.htm"), kPage);
  testing::WriteFileBytes(dir.File("-x.html"), kPage);
  std::filesystem::create_directory(dir.File("folder.html"));
  const ProcessRun run = RunConvert(dir.path(), {"A.HTML", "b.htm", "missing.html", "folder.html", "--", "-x.html"});
  EXPECT_EQ(run.out,
            "5 files to convert...\n\n"
            "No html-file: A.HTML\n\n"
            "No html-file: b.htm\n\n"
            "Converting: missing.html\nError: Couldn't open HTML-file: missing.html\n\n"
            "Converting: folder.html\nError: Couldn't open HTML-file: folder.html\n\n"
            "Converting: -x.html\nConverted HTML-file successfully to -x.bmp.\n\n"
            "\n--- Converted 1 of 5 files! ---\n");
  EXPECT_EQ(run.status, 1);
}

TEST(QuilletConvert, ExitsWithZeroWhenEveryFileConverted) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("only.html"), kPage);
  const ProcessRun run = RunConvert(dir.path(), {"only.html"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with("\n--- Converted 1 of 1 files! ---\n"));
}

// Status 2 stands for a usage error, explained on the error stream alone; version and help end
// with 0 and print to the output alone.
TEST(QuilletConvert, OptionsAndUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // Only the beginning of the stream is given; an empty string means that the stream must stay
    // empty.
    std::string out_starts;
    std::string err_starts;
  };
  const std::vector<Case> cases = {
      {{}, 2, "", "quillet-convert: no file given\nUsage: quillet-convert"},
      {{"--"}, 2, "", "quillet-convert: no file given\n"},
      {{"-q", "a.html"}, 2, "", "quillet-convert: unknown option '-q'\nUsage:"},
      {{"--version"}, 0, "quillet-convert 1.0.0.0\n", ""},
      {{"-V"}, 0, "quillet-convert 1.0.0.0\n", ""},
      {{"--help"}, 0, "Usage: quillet-convert", ""},
      {{"-h"}, 0, "Usage: quillet-convert", ""},
      {{"--png", "--unpadded", "a.html"}, 2, "", "quillet-convert: options '--png' and '--unpadded' exclude each other\n"},
      {{"--unpadded", "--png", "a.html"}, 2, "", "quillet-convert: options '--png' and '--unpadded' exclude each other\n"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    const ProcessRun run = RunConvert(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.starts_with(c.out_starts)) << run.out;
    // Every text starts with an empty string, so the check above proves nothing for a stream that
    // should be silent. This one does.
    EXPECT_EQ(run.out.empty(), c.out_starts.empty());
    EXPECT_TRUE(run.err.starts_with(c.err_starts)) << run.err;
    EXPECT_EQ(run.err.empty(), c.err_starts.empty());
  }
  // The folder starts empty and a.html is never created, so anything found here was written by one
  // of the runs.
  EXPECT_TRUE(dir.Entries().empty()) << "no option run writes a file";
}

// A name may hold a line feed that forges report lines of its own and an
// escape sequence that steers the admin's terminal. The terminal gets
// neither: one file, one line, the name's control characters escaped.
TEST(QuilletConvert, ANameThatWouldForgeLinesOrSteerTheTerminalIsShownEscaped) {
  // Clears the screen, sets the window title, then breaks the line to add a success and a summary.
  // It holds no slash, so all of it fits in one file name.
  const std::string forged = "\x1b[2J\x1b]0;owned\x07\nConverted HTML-file successfully to a.bmp.\n\n--- Converted 9 of 9 files! ---\n";
  // Each control byte becomes a backslash, an x and two capital hex digits: the line feed is \x0A.
  // Printable characters stay as they are.
  const std::string shown = "\\x1B[2J\\x1B]0;owned\\x07\\x0AConverted HTML-file successfully to a.bmp.\\x0A\\x0A"
                            "--- Converted 9 of 9 files! ---\\x0A";
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File(forged + "x.html"), kPage);
  testing::WriteFileBytes(dir.File(forged + "\r\xE2\x80\xA8.txt"), "notes");

  const ProcessRun run = RunConvert(dir.path(), {forged + "x.html", forged + "\r\xE2\x80\xA8.txt"});

  // The only real line feeds left are the report's own, and the true count, 1 of 2, is the only
  // summary on a line of its own.
  EXPECT_EQ(run.out,
            "2 files to convert...\n\n"
            "Converting: " + shown + "x.html\n"
            "Converted HTML-file successfully to " + shown + "x.bmp.\n\n"
            "No html-file: " + shown + "\\x0D\\u2028.txt\n\n"
            "\n--- Converted 1 of 2 files! ---\n");
  // Escaping is for display only: the bitmap is found under the raw bytes of the name, with the 58
  // bytes of a one-pixel picture.
  EXPECT_EQ(testing::ReadFileBytes(dir.File(forged + "x.bmp")).size(), 58u) << "the file itself has its real name";
}

}  // namespace
}  // namespace quillet
