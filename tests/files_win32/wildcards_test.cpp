// cmd.exe hands "*.html" over as typed: quillet-convert.exe expands it
// itself, as a shell would on Linux.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/convert_process.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::ProcessRun;
using testing::RunConvert;

// A page of one pixel, 1 by 1 with three data values, is enough here: the tests look at which
// names are converted, not at the pixels.
const std::string kPage = testing::PageText(1, 1, 0, {10, 20, 30});

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Wildcards, PatternsExpandToTheFilesTheyMatchAndNothingElse) {
  testing::TempDir dir;
  for (const char* name : {"a.html", "b.html", "-x.html"}) testing::WriteFileBytes(dir.File(name), kPage);
  testing::WriteFileBytes(dir.File("notes.txt"), "notes");
  std::filesystem::create_directory(dir.File("sub"));
  testing::WriteFileBytes(dir.File("sub/c.html"), kPage);

  // The "--" ends the options, so that -x.html, which *.html also matches, counts as a page. The
  // list comes to five: a, b and -x from the first pattern, sub\c from the second, and none*.html
  // itself.
  const ProcessRun run = RunConvert(dir.path(), {"-j", "1", "--", "*.html", "sub\\?.html", "none*.html"});

  EXPECT_TRUE(Has(run.out, "5 files to convert...\n\n")) << run.out;
  for (const char* name : {"a", "b", "-x", "sub\\c"}) {
    EXPECT_TRUE(Has(run.out, std::string("Converted HTML-file successfully to ") + name + ".bmp.\n")) << name;
  }
  // The unmatched pattern is handed on as a name and fails on opening, which is why five are
  // announced and four converted.
  EXPECT_TRUE(Has(run.out, "Error: Couldn't open HTML-file: none*.html\n")) << "a pattern that matches nothing stays";
  EXPECT_FALSE(Has(run.out, "notes.txt"));
  EXPECT_TRUE(Has(run.out, "\n--- Converted 4 of 5 files! ---\n"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("sub/c.bmp")));
}

TEST(Wildcards, OptionsAreNeverExpanded) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("-h"), "a file that -? would match, and that would ask for the help");
  const ProcessRun run = RunConvert(dir.path(), {"-?"});
  // Expanded to -h, the argument would no longer be unknown, and the status would not be the 2
  // expected here.
  EXPECT_EQ(run.status, 2) << "-? stays an unknown option: " << run.out;
}

}  // namespace
}  // namespace quillet
