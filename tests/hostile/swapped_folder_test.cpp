// A user who owns the folder of a page can swap the folder for a link to
// another one while a privileged conversion runs. The page's folder is
// opened once, so the output and the PNG's spill file still land beside
// the page that was read, never in the folder the link leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/files/page_file.h"
#include "conversion/files/page_folder.h"
#include "conversion/files/replacing_file.h"
#include "conversion/files/spill_file.h"
#include "conversion/page_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SwappedFolder, TheOutputLandsBesideThePageThatWasRead) {
  for (const TemporaryNaming naming : {TemporaryNaming::OnlyWhereNeeded, TemporaryNaming::Always}) {
    SCOPED_TRACE(naming == TemporaryNaming::Always ? "named" : "anonymous");
    testing::TempDir dir;
    fs::create_directory(dir.File("caps"));
    fs::create_directory(dir.File("www"));
    testing::WriteFileBytes(dir.File("caps/logo.html"), testing::PageText(2, 2, 0, testing::Ramp(12)));
    testing::WriteFileBytes(dir.File("www/logo.png"), "www's own logo");

    PageFolder folder;
    ASSERT_EQ(folder.Open(dir.File("caps/logo.html")), PageOpen::Opened);
    PageFile page;
    ASSERT_EQ(page.Open(folder), PageOpen::Opened);
    // The swap, between the page's open and the output's.
    fs::rename(dir.File("caps"), dir.File("caps-read"));
    fs::create_directory_symlink("www", dir.File("caps"));

    ReplacingFile output;
    ASSERT_TRUE(output.Create(folder, "logo.png", naming));
    SpillFile spill(folder, "logo.png", naming);
    const std::uint8_t spilled[] = {1, 2, 3};
    std::uint64_t offset = 0;
    ASSERT_TRUE(spill.Append(spilled, offset));
    ASSERT_EQ(ConvertPageToPng(page, output).kind, PageOutcome::Converted);
    ASSERT_EQ(output.Commit(), FileCommit::Done);

    EXPECT_EQ(fs::file_size(dir.File("www/logo.png")), std::string("www's own logo").size()) << "www's logo untouched";
    EXPECT_EQ(EntriesOf(dir.File("www")), (std::vector<std::string>{"logo.png"}));
    EXPECT_EQ(EntriesOf(dir.File("caps-read")), (std::vector<std::string>{"logo.html", "logo.png"}));
  }
}

}  // namespace
}  // namespace quillet
