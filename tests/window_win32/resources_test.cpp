// What Windows reads from the program file itself, besides the dialogs:
// the icon in all its sizes, the manifest and the version block.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace {

// The view points into the loaded program itself: nothing is copied or has to be freed, and it
// stays valid as long as the module is loaded. A missing resource gives an empty view, so callers
// check the size before reading.
std::string_view ResourceBytes(LPCWSTR type, LPCWSTR name) {
  HINSTANCE program = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(program, name, type);
  if (found == nullptr) return {};
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
  return {bytes, SizeofResource(program, found)};
}

#pragma pack(push, 2)
// Packed to 2 bytes to match the resource's layout of 14 bytes an entry. With default packing the
// DWORD would round the size up to 16, and each entry after the first would be read from the wrong
// place.
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits_per_pixel;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

TEST(ResourcesTest, IconHasThreeSizesInSixteenColoursAndInFullColour) {
  const std::string_view group = ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(128));
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  // The group begins with three WORDs, 6 bytes in all, and the third is the number of images. Six
  // images make 6 + 6 * 14 = 90 bytes.
  std::memcpy(&count, group.data() + 4, sizeof count);
  ASSERT_EQ(group.size(), 6u + count * sizeof(IconGroupEntry));
  std::set<std::pair<int, int>> images;
  for (WORD i = 0; i < count; ++i) {
    IconGroupEntry entry{};
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    EXPECT_EQ(entry.width, entry.height);
    images.insert({entry.width, entry.bits_per_pixel});
  }
  // Pairs of width and bits per pixel: 4 bits give sixteen colours. Being a set, it leaves the
  // order of the images open.
  const std::set<std::pair<int, int>> expected = {{16, 4}, {32, 4}, {48, 4}, {16, 32}, {32, 32}, {48, 32}};
  EXPECT_EQ(images, expected);
}

// Started by any user without elevation, and with the classic controls:
// no dependency on the themed common controls.
TEST(ResourcesTest, ManifestAsksForNoElevationAndNoThemedControls) {
  const std::string manifest(ResourceBytes(RT_MANIFEST, MAKEINTRESOURCEW(1)));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
}

TEST(ResourcesTest, VersionBlockSaysOneZeroZeroZeroInGerman) {
  wchar_t program[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  const DWORD size = GetFileVersionInfoSizeW(program, nullptr);
  ASSERT_GT(size, 0u);
  // Must outlive the pointers below: VerQueryValueW hands out addresses inside this block.
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(program, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word is the major number and the low word the minor, so MAKELONG(0, 1) is 1.0; the
  // zero below adds the last two parts.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  // The length is in bytes here: one language and code page pair is two WORDs, 4 bytes.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0407);
  EXPECT_EQ(translation[1], 1252);

  wchar_t* version = nullptr;
  // The block's name is that pair in hexadecimal: 0407 for German and 04E4 for code page 1252.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040704E4\\ProductVersion",
                             reinterpret_cast<void**>(&version), &length));
  EXPECT_EQ(std::wstring(version), L"1.0.0.0");
}

}  // namespace
