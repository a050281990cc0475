// The file side on Windows: names no ANSI code page spells, paths beyond
// MAX_PATH, device names that must not be opened, and targets that other
// programs hold. Every failure must leave the folder as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "conversion/files/replacing_file.h"
#include "conversion/files/spill_file.h"
#include "conversion/html_file_conversion.h"
#include "conversion/files/win32/wide_text_win32.h"
#include "conversion/files/win32/windows_path_win32.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

const std::string kPage = testing::PageText(1, 1, 0, {10, 20, 30});
// The three pixel bytes of the single row are followed by one zero, because rows in a bitmap are
// padded to a multiple of four bytes: 3 becomes 4.
const Bytes kBitmap = [] {
  Bytes bitmap = testing::StandardBmpHeader(1, 1);
  bitmap.insert(bitmap.end(), {10, 20, 30, 0});
  return bitmap;
}();
// Text that no conversion writes, so a test can tell an untouched target from a replaced one.
const std::string kOlderBitmap = "an older bitmap";

// The helpers of capture_pages.h take ANSI names; these take any name.
std::filesystem::path WidePath(const std::string& path) { return FileApiPath(path); }

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream file(WidePath(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so comparing the result with kBitmap or
// kOlderBitmap fails rather than passing by accident.
Bytes Read(const std::string& path) {
  std::ifstream file(WidePath(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The names in a folder, listed by Windows itself: the C++ library's
// folder listing does not take the \\?\ form.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  // FindFirstFileW already delivers the first entry, so the loop handles an entry before it asks
  // for the next one.
  HANDLE search = FindFirstFileW(FileApiPath(folder + "\\*").c_str(), &found);
  // A folder that cannot be searched gives an empty list, the same as an empty folder; the callers
  // here expect names, so they notice.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Windows promises no order that holds for every file system; sorting lets the tests compare
  // with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Another program's handle on a file, sharing nothing with us.
class HeldFile {
 public:
  // The share mode 0 makes later attempts to read, write or delete the file fail with a sharing
  // violation until this handle is closed. OPEN_EXISTING means that a missing file is not created;
  // held() then returns false, so tests check it before relying on the lock.
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (held()) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(WindowsFiles, NamesNoAnsiCodePageSpells) {
  testing::TempDir dir;
  // Chinese, Cyrillic, the euro sign and a character beyond the BMP.
  const std::string stem = "\xe4\xb8\xad\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80";
  // The name goes in as UTF-8 and has to come back the same in three places: the message, the
  // bitmap's path and the folder's listing.
  const std::string page = dir.File(stem + ".html");
  Write(page, kPage);
  std::string message;
  EXPECT_TRUE(ConvertHtmlFile(page, message)) << message;
  EXPECT_EQ(message, "Converted HTML-file successfully to " + dir.File(stem + ".bmp") + ".");
  EXPECT_EQ(Read(dir.File(stem + ".bmp")), kBitmap);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{stem + ".bmp", stem + ".html"}));
}

// The temporary names are those of every platform: hidden, and the
// target's name cut on a character boundary.
TEST(WindowsFiles, TemporaryFilesBesideTheTargetInAFolderNoAnsiCodePageSpells) {
  testing::TempDir dir;
  const std::string folder = dir.File("\xe4\xb8\xad\xd0\x96");
  ASSERT_TRUE(CreateDirectoryW(FileApiPath(folder).c_str(), nullptr));
  // The target's name is 95 letters, a two-byte ü and ".png". A cut after 96 bytes would split the
  // ü; the temporary names checked below stop after the 95 letters, so the character is dropped
  // whole.
  const std::string a95(95, 'a');
  const std::string target = folder + "\\" + a95 + "\xC3\xBC.png";
  {
    PageFolder page_folder;
    // No x.html exists in the new folder: the path serves to open the folder that holds it, in
    // which both temporary files are then made.
    ASSERT_EQ(page_folder.Open(folder + "\\x.html"), PageOpen::Opened);
    ReplacingFile file;
    ASSERT_TRUE(file.Create(page_folder, a95 + "\xC3\xBC.png"));
    SpillFile spill(page_folder, a95 + "\xC3\xBC.png");
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // Starts at a value that Append must overwrite, so that the 0 expected after the first call
    // cannot be a leftover.
    std::uint64_t offset = 99;
    ASSERT_TRUE(spill.Append(bytes, offset));
    EXPECT_EQ(offset, 0u);
    ASSERT_TRUE(spill.Append(bytes, offset));
    EXPECT_EQ(offset, 4u);
    std::uint8_t read[3] = {};
    // The spill now holds 1, 2, 3, 4, 1, 2, 3, 4. Three bytes from offset 5 are 2, 3, 4, which lie
    // in the second piece and show that reading goes by the offset over the whole file.
    ASSERT_TRUE(spill.ReadAt(5, read));
    EXPECT_EQ(Bytes(read, read + 3), Bytes({2, 3, 4}));

    // Both objects are alive here, so the folder shows one temporary file for each. The target's
    // own name is not there yet: it appears with Commit.
    const std::vector<std::string> entries = EntriesOf(folder);
    ASSERT_EQ(entries.size(), 2u);
    for (const std::string& entry : entries) {
      EXPECT_TRUE(entry.starts_with("." + a95 + ".") && entry.ends_with(".part")) << entry;
    }
    // The commit happens while the spill is still open. The end of this block then destroys the
    // spill, and the listing after it must show the target alone.
    EXPECT_EQ(file.Commit(), FileCommit::Done);
  }
  EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{a95 + "\xC3\xBC.png"}) << "the spill file is gone";
}

TEST(WindowsFiles, ALoneSurrogateInANameComesThrough) {
  testing::TempDir dir;
  // 0xD800 is the first half of a surrogate pair without its second, so it is not valid UTF-16. A
  // strict conversion to UTF-8 would replace or refuse it, and the page would no longer be found
  // under its name.
  const std::wstring wide_page = WideFromUtf8(dir.path()) + L"\\lone\xd800.html";
  // Created through the wide name directly, so that the surrogate on disk has not passed through
  // the conversions being tested.
  HANDLE file = CreateFileW(wide_page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system stores no lone surrogate";
  DWORD written = 0;
  WriteFile(file, kPage.data(), static_cast<DWORD>(kPage.size()), &written, nullptr);
  // The handle shares nothing, so it must be closed before the conversion can open the page.
  CloseHandle(file);
  std::string message;
  EXPECT_TRUE(ConvertHtmlFile(Utf8FromWide(wide_page), message)) << message;
  const std::wstring wide_bitmap = WideFromUtf8(dir.path()) + L"\\lone\xd800.bmp";
  EXPECT_EQ(Read(Utf8FromWide(wide_bitmap)), kBitmap);
}

TEST(WindowsFiles, PathsBeyondMaxPath) {
  testing::TempDir dir;
  std::string folder = dir.path();
  // Each round adds 61 characters until the path reaches 520, twice MAX_PATH. The folders are made
  // one level at a time because CreateDirectoryW does not create missing parents.
  while (folder.size() < 2 * MAX_PATH) {
    folder += "\\" + std::string(60, 'f');
    ASSERT_TRUE(CreateDirectoryW(FileApiPath(folder).c_str(), nullptr)) << folder;
  }
  const std::string page = folder + "\\shot.html";
  Write(page, kPage);
  // With a bitmap already there, the long path is tested for replacing a file as well as for
  // creating one.
  Write(folder + "\\shot.bmp", kOlderBitmap);
  std::string message;
  EXPECT_TRUE(ConvertHtmlFile(page, message)) << message;
  EXPECT_EQ(message, "Converted HTML-file successfully to " + folder + "\\shot.bmp.");
  EXPECT_EQ(Read(folder + "\\shot.bmp"), kBitmap);

  EXPECT_EQ(EntriesOf(folder), (std::vector<std::string>{"shot.bmp", "shot.html"})) << "the temporary file must be gone";
}

TEST(WindowsFiles, DevicesAreRefusedWithoutWaiting) {
  // The folder stays empty throughout, so the check at the end shows that no refused name left a
  // bitmap or a temporary file.
  testing::TempDir dir;
  // A pipe that waits for a client forever: reading it would never end.
  const std::string pipe = "\\\\.\\pipe\\quillet-test-" + std::to_string(GetCurrentProcessId()) + ".html";
  HANDLE server = CreateNamedPipeW(WideFromUtf8(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::string paths[] = {
      pipe,
      "CON",
      "NUL",
      "\\\\.\\NUL",
      dir.File("aux.html"),
      dir.File("con.html"),
      dir.File("NUL.page.html"),
      dir.File("Com1.html"),
      dir.File("lpt9 .html"),
      dir.File("conin$.html"),
  };
  for (const std::string& path : paths) {
    std::string message;
    EXPECT_FALSE(ConvertHtmlFile(path, message)) << path;
    EXPECT_EQ(message, "Error: Couldn't open HTML-file: " + path);
  }
  CloseHandle(server);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(WindowsFiles, AStreamOfAPageIsNoPage) {
  testing::TempDir dir;
  Write(dir.File("shot.html"), kPage);
  std::string message;
  // On NTFS the part after the colon names a stream inside shot.html. The whole text still ends in
  // .html, so a look at the ending alone would accept it.
  EXPECT_FALSE(ConvertHtmlFile(dir.File("shot.html:hidden.html"), message));
  EXPECT_EQ(message, "Error: Couldn't open HTML-file: " + dir.File("shot.html:hidden.html"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"shot.html"}));
}

TEST(WindowsFiles, NamesThatMerelyResembleDevicesAreFiles) {
  testing::TempDir dir;
  // Each stem is near a reserved name without being one: letters or an underscore follow it, com10
  // has two digits where one is reserved, and lpt has none.
  for (const std::string stem : {"console", "nul_", "com10", "lpt", "auxiliary"}) {
    Write(dir.File(stem + ".html"), kPage);
    std::string message;
    EXPECT_TRUE(ConvertHtmlFile(dir.File(stem + ".html"), message)) << message;
  }
}

TEST(WindowsFiles, ATargetHeldOpenByAViewerStaysAsItWas) {
  testing::TempDir dir;
  Write(dir.File("shot.html"), kPage);
  Write(dir.File("shot.bmp"), kOlderBitmap);
  std::string message;
  {
    // The block closes the viewer's handle before the checks below; while it is held, Read could
    // not open the bitmap either.
    HeldFile viewer(dir.File("shot.bmp"));
    ASSERT_TRUE(viewer.held());
    EXPECT_FALSE(ConvertHtmlFile(dir.File("shot.html"), message));
  }
  EXPECT_EQ(message, "Error: Couldn't create BMP-file: " + dir.File("shot.bmp"));
  EXPECT_EQ(AsText(Read(dir.File("shot.bmp"))), kOlderBitmap);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"shot.bmp", "shot.html"}));

  // Once the viewer lets go, the same drop works.
  EXPECT_TRUE(ConvertHtmlFile(dir.File("shot.html"), message)) << message;
  EXPECT_EQ(Read(dir.File("shot.bmp")), kBitmap);
}

TEST(WindowsFiles, APageLockedByAnotherProgramIsNotOpened) {
  testing::TempDir dir;
  Write(dir.File("shot.html"), kPage);
  // Held to the end of the test, which is why the checks list the folder's names and do not read
  // the page.
  HeldFile other(dir.File("shot.html"));
  ASSERT_TRUE(other.held());
  std::string message;
  EXPECT_FALSE(ConvertHtmlFile(dir.File("shot.html"), message));
  EXPECT_EQ(message, "Error: Couldn't open HTML-file: " + dir.File("shot.html"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"shot.html"}));
}

TEST(WindowsFiles, TargetsThatCannotBeReplacedLoseNothing) {
  testing::TempDir dir;
  Write(dir.File("folder.html"), kPage);
  // A folder under the bitmap's name is the first obstacle: a file cannot be moved over it. The
  // second is the read-only bitmap below.
  ASSERT_TRUE(CreateDirectoryW(WidePath(dir.File("folder.bmp")).c_str(), nullptr));
  Write(dir.File("readonly.html"), kPage);
  Write(dir.File("readonly.bmp"), kOlderBitmap);
  ASSERT_TRUE(SetFileAttributesW(WidePath(dir.File("readonly.bmp")).c_str(), FILE_ATTRIBUTE_READONLY));
  Write(dir.File("nowhere.html"), kPage);

  for (const std::string stem : {"folder", "readonly"}) {
    std::string message;
    EXPECT_FALSE(ConvertHtmlFile(dir.File(stem + ".html"), message));
    EXPECT_EQ(message, "Error: Couldn't create BMP-file: " + dir.File(stem + ".bmp"));
  }
  EXPECT_EQ(AsText(Read(dir.File("readonly.bmp"))), kOlderBitmap);
  // Windows' DeleteFile refuses a read-only file, so the attribute is cleared once the contents
  // have been checked, leaving a file that can be removed.
  SetFileAttributesW(WidePath(dir.File("readonly.bmp")).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The listing proves two things: both obstacles are still in place, and neither failed
  // conversion left a temporary file.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.bmp", "folder.html", "nowhere.html", "readonly.bmp",
                                                     "readonly.html"}));
}

TEST(WindowsFiles, ReplacesAnOlderBitmapAndForwardSlashesWork) {
  testing::TempDir dir;
  Write(dir.File("shot.html"), kPage);
  Write(dir.File("shot.bmp"), kOlderBitmap);
  // The mixed path is reported back as it was given: the message keeps the forward slash, and only
  // the ending changes from .html to .bmp.
  const std::string page = dir.path() + "/shot.html";
  std::string message;
  EXPECT_TRUE(ConvertHtmlFile(page, message)) << message;
  EXPECT_EQ(message, "Converted HTML-file successfully to " + dir.path() + "/shot.bmp.");
  EXPECT_EQ(Read(dir.File("shot.bmp")), kBitmap);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"shot.bmp", "shot.html"}));
}

}  // namespace
}  // namespace quillet
