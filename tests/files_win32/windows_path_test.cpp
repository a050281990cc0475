// The forms of paths handed to Windows' file functions. Wine lets paths
// beyond MAX_PATH through without the \\?\ form, so the form itself is
// checked here: a real Windows refuses such a path without it.
#include "conversion/files/win32/windows_path_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(FileApiPath, LongPathsTakeTheExtendedForm) {
  // With 300 characters this single name already exceeds MAX_PATH, which is 260. No such folder is
  // created: the test compares texts only.
  const std::string folder(300, 'f');
  EXPECT_EQ(FileApiPath("C:\\caps\\shot.html"), L"C:\\caps\\shot.html") << "short paths stay as given";
  EXPECT_EQ(FileApiPath("C:/" + folder + "/./x/../shot.html"),
            L"\\\\?\\C:\\" + std::wstring(folder.begin(), folder.end()) + L"\\shot.html")
      << "made absolute, with backslashes and no dot folders, which the extended form does not resolve";
  // For a network path the two leading backslashes give way to \\?\UNC\, so \\server\share becomes
  // \\?\UNC\server\share.
  EXPECT_EQ(FileApiPath("\\\\server\\share\\" + folder + "\\shot.html"),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(folder.begin(), folder.end()) + L"\\shot.html");
  const std::string extended = "\\\\?\\C:\\" + folder + "\\shot.html";
  EXPECT_EQ(FileApiPath(extended), std::wstring(extended.begin(), extended.end())) << "already extended";

  wchar_t current[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  const std::wstring relative = FileApiPath(folder + "\\shot.html");
  EXPECT_EQ(relative.substr(0, 4), L"\\\\?\\");
  EXPECT_NE(relative.find(current), std::wstring::npos) << "a relative path is taken from the current folder";
}

TEST(SplitPath, TheFolderKeepsWhatEndsIt) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\caps\\shot.bmp", "C:\\caps\\", "shot.bmp"},
      {"C:/caps/shot.bmp", "C:/caps/", "shot.bmp"},
      {"C:\\caps/sub\\shot.bmp", "C:\\caps/sub\\", "shot.bmp"},
      {"\\\\server\\share\\shot.bmp", "\\\\server\\share\\", "shot.bmp"},
      {"C:shot.bmp", "C:", "shot.bmp"},
      {"shot.bmp", "", "shot.bmp"},
      {"C:\\caps\\", "C:\\caps\\", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

TEST(NamesADevice, ReservedNamesInAnyFolderAndTheDeviceSpace) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"CON", true},
      {L"con", true},
      {L"C:\\caps\\aux.html", true},
      {L"C:\\caps\\Nul.page.html", true},
      {L"C:\\caps\\prn .html", true},
      {L"C:/caps/COM9.html", true},
      {L"lpt\u00b9.html", true},
      {L"CONOUT$.html", true},
      {L"COM1:", true},
      {L"\\\\.\\pipe\\shot.html", true},
      {L"\\\\.\\C:", true},
      {L"C:\\caps\\console.html", false},
      {L"C:\\caps\\com10.html", false},
      {L"C:\\caps\\lpt.html", false},
      {L"C:\\con\\shot.html", false},
      {L"C:\\caps\\.aux.html.part", false},
      {L"\\\\?\\C:\\caps\\shot.html", false},
  };
  for (const auto& [path, device] : cases) {
    // The path is narrowed character by character, just to label a failure.
    EXPECT_EQ(NamesADevice(path), device) << std::string(path, path + wcslen(path));
  }
}

TEST(NamesAStream, AColonAnywhereButAfterTheDriveLetter) {
  // One colon is allowed, directly after the drive letter, also behind \\?\. In C:shot.html:$DATA
  // the first colon belongs to the drive and the second makes it a stream.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"C:\\caps\\shot.html", false},
      {L"shot.html", false},
      {L"\\\\?\\C:\\caps\\shot.html", false},
      {L"\\\\server\\share\\shot.html", false},
      {L"C:\\caps\\shot.html:hidden.html", true},
      {L"shot.html:hidden.html", true},
      {L"C:shot.html:$DATA", true},
      {L"\\\\?\\C:\\caps\\x:y.html", true},
  };
  for (const auto& [path, stream] : cases) {
    EXPECT_EQ(NamesAStream(path), stream) << std::string(path, path + wcslen(path));
  }
}

}  // namespace
}  // namespace quillet
