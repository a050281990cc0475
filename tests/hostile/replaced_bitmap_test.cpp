// A bitmap that a conversion replaces passes on its permission bits and
// its owner, and nothing more: a user who plants a set-user-id file where
// root will write a bitmap gets no program that runs as root, and root
// converting in a user's folder leaves the user their bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

constexpr uid_t kNobody = 65534;

TEST(ReplacedBitmap, PassesOnItsPermissionBitsAndOwnerOnly) {
  struct Case {
    const char* name;
    bool other_owner;  // the bitmap belongs to another user: needs root
    mode_t planted;
    const char* format;
  };
  const std::vector<Case> cases = {
      {"set-id and sticky bits of one's own bitmap", false, 07755, "bmp"},
      {"a user's set-user-id bitmap, converted by root", true, 06755, "bmp"},
      {"a user's private bitmap, converted by root", true, 0600, "bmp"},
      {"a user's set-group-id PNG, converted by root", true, 02770, "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && geteuid() != 0) {
      std::printf("skipped '%s': only root may give a file to another user\n", c.name);
      continue;
    }
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("x.html"), testing::PageText(1, 1, 0, {1, 2, 3}));
    const std::string output = dir.File(std::string("x.") + c.format);
    testing::WriteFileBytes(output, "planted");
    struct stat planted {};
    ASSERT_EQ(stat(output.c_str(), &planted), 0);
    const uid_t owner = c.other_owner ? kNobody : planted.st_uid;
    const gid_t group = c.other_owner ? kNobody : planted.st_gid;
    ASSERT_EQ(chown(output.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(output.c_str(), c.planted), 0);

    std::string message;
    const OutputFormat format = c.format == std::string("png") ? OutputFormat::Png : OutputFormat::Bitmap;
    ASSERT_TRUE(ConvertHtmlFile(dir.File("x.html"), message, format)) << message;

    struct stat written {};
    ASSERT_EQ(stat(output.c_str(), &written), 0);
    EXPECT_NE(written.st_ino, planted.st_ino) << "a new file, not the planted one written through";
    EXPECT_EQ(written.st_mode & 07777, c.planted & 0777);
    EXPECT_EQ(written.st_uid, owner);
    EXPECT_EQ(written.st_gid, group);
  }
}

}  // namespace
}  // namespace quillet
