// A user plants a link named like a page in a folder of theirs, leading to
// a file they may not read, and waits for a privileged conversion to hand
// the file's bytes out as a bitmap beside the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 4242;  // the folder's owner, someone other than the converting root
constexpr uid_t kOther = 4343;

TEST(PlantedLink, LeadingToAFileItsFoldersOwnerMayNotReadIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other owners takes root";
  struct Case {
    const char* what;
    uid_t page_owner;
    mode_t page_mode;
    bool converts;
  };
  const Case cases[] = {
      {"root's private file", 0, 0600, false},
      {"another user's private file", kOther, 0640, false},
      {"the folder owner's own file", kUser, 0600, true},
      {"a file everybody may read", 0, 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    fs::create_directory(dir.File("caps"));
    ASSERT_EQ(chown(dir.File("caps").c_str(), kUser, kUser), 0);
    const std::string secret = dir.File("secret");
    testing::WriteFileBytes(secret, testing::PageText(1, 1, 0, {10, 20, 30}));
    ASSERT_EQ(chown(secret.c_str(), c.page_owner, c.page_owner), 0);
    ASSERT_EQ(chmod(secret.c_str(), c.page_mode), 0);
    fs::create_symlink(secret, dir.File("caps/x.html"));

    std::string message;
    EXPECT_EQ(ConvertHtmlFile(dir.File("caps/x.html"), message), c.converts) << message;
    EXPECT_EQ(fs::exists(dir.File("caps/x.bmp")), c.converts);
    if (!c.converts) {
      EXPECT_EQ(message, "Error: HTML-file links to a file its folder's owner may not read: " + dir.File("caps/x.html"));
    }
  }
}

}  // namespace
}  // namespace quillet
