// The page's folder is held open from the page's open to the output's
// commit: a folder renamed away meanwhile, with another folder put under
// its old name, still gets the output and the PNG's spill file beside the
// page that was read, and the other folder is left as it was.
//
// Wine opens and creates files in a held folder wherever it has moved,
// but renames and deletes them by the path the folder had when it was
// opened. There the output cannot reach the moved folder; it must not
// reach the other one either, and the conversion fails instead.
#include <windows.h>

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
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MovedFolder, TheOutputLandsBesideThePageThatWasRead) {
  testing::TempDir dir;
  fs::create_directory(dir.File("caps"));
  testing::WriteFileBytes(dir.File("caps/logo.html"), testing::PageText(2, 2, 0, testing::Ramp(12)));
  const std::string others_logo = "the other folder's own logo";

  PageFolder folder;
  ASSERT_EQ(folder.Open(dir.File("caps/logo.html")), PageOpen::Opened);
  PageFile page;
  ASSERT_EQ(page.Open(folder), PageOpen::Opened);
  // The move, between the page's open and the output's. A file system
  // that keeps a folder with open files in place cannot be played so.
  if (!MoveFileW(fs::path(dir.File("caps")).c_str(), fs::path(dir.File("caps-read")).c_str())) {
    GTEST_SKIP() << "this file system does not move a folder with open files, error " << GetLastError();
  }
  fs::create_directory(dir.File("caps"));
  testing::WriteFileBytes(dir.File("caps/logo.png"), others_logo);

  FileCommit committed = FileCommit::WriteFailed;
  {
    ReplacingFile output;
    ASSERT_TRUE(output.Create(folder, "logo.png"));
    SpillFile spill(folder, "logo.png");
    const std::uint8_t spilled[] = {1, 2, 3};
    std::uint64_t offset = 0;
    ASSERT_TRUE(spill.Append(spilled, offset));
    EXPECT_EQ(EntriesOf(dir.File("caps")), (std::vector<std::string>{"logo.png"})) << "no temporary file there";
    ASSERT_EQ(ConvertPageToPng(page, output).kind, PageOutcome::Converted);
    committed = output.Commit();
  }

  EXPECT_EQ(testing::ReadFileBytes(dir.File("caps/logo.png")), testing::Bytes(others_logo.begin(), others_logo.end()))
      << "the other folder's logo untouched";
  EXPECT_EQ(EntriesOf(dir.File("caps")), (std::vector<std::string>{"logo.png"}));
  if (RunsUnderWine()) {
    EXPECT_EQ(committed, FileCommit::CannotReplace);
  } else {
    EXPECT_EQ(committed, FileCommit::Done);
    EXPECT_EQ(EntriesOf(dir.File("caps-read")), (std::vector<std::string>{"logo.html", "logo.png"}));
    EXPECT_TRUE(testing::DecodePng(testing::ReadFileBytes(dir.File("caps-read/logo.png"))).has_value());
  }
}

}  // namespace
}  // namespace quillet
