// Capture pages a cheater could send, from an empty file to binary garbage:
// each ends exactly as it should, the straightforward model agrees, and a
// page that fails leaves the bitmap that was there byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "conversion/page/capture_page.h"
#include "conversion/html_file_conversion.h"
#include "tests/support/capture_pages.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;

const std::string kEarlierBitmap = "an earlier bitmap";
const std::string kTooFew = "Error: Only ";
const std::string kOverlong = "Error: Line ";
// Width 2, height 1, Grey8, then the data 7, 0, 200.
constexpr char kNulsAfterDigits[] = "2\0\n0\n0\n0\n1\0\0\n0\n0\n0\n64\0\n7\0\n\0\n200\n";

struct HostilePage {
  std::string name;
  std::string text;
  // The message before the page's path for a page that is refused; empty
  // for a page that converts.
  std::string refusal;
  // The bitmap of a page that converts; the model's when not given.
  std::optional<Bytes> bitmap;
};

void PrintTo(const HostilePage& page, std::ostream* out) { *out << page.name; }

// Bytes that repeat nothing a person would type.
std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Garbage cut into lines of one to three bytes, so that it passes the line
// rules and its values reach the header and the writers.
std::string GarbageInShortLines(std::size_t lines, unsigned seed) {
  std::string text;
  std::string bytes = Garbage(3 * lines, seed);
  for (std::size_t line = 0; line < lines; ++line) {
    for (std::size_t i = 0; i <= line % 3; ++i) {
      const char byte = bytes[3 * line + i];
      text += byte == '\n' || byte == '\x1A' ? 'x' : byte;
    }
    text += '\n';
  }
  return text;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<HostilePage> SmallHostilePages() {
  const std::string two_by_one = testing::PageText(2, 1, 0, {1, 2});
  std::vector<HostilePage> pages = {
      {"ZeroByteFile", "", kTooFew + "0 values, a capture page needs at least 9: ", {}},
      {"NineValuesOnly", testing::PageText(3, 2, 0x80, {}), "", testing::BmpHeader(3, 2)},
      {"EightValuesAndANinthWithoutLineFeed", "3\n0\n0\n0\n2\n0\n0\n0\n128",
       kTooFew + "8 values, a capture page needs at least 9: ", {}},
      {"ByteOrderMarkBeforeTheFirstValue", "\xEF\xBB\xBF" + two_by_one,
       kOverlong + "1 is longer than three characters: ", {}},
      {"HexadecimalFormatByte", "2\n0\n0\n0\n1\n0\n0\n0\n0x40\n1\n2\n",
       kOverlong + "9 is longer than three characters: ", {}},
      {"SpaceInsideADataValue", two_by_one + "25 5\n7\n", kOverlong + "12 is longer than three characters: ", {}},
      // Without a line feed after it, the carriage return is a character.
      {"FourCharactersAsLastLineWithoutLineFeed", two_by_one + "123\r",
       kOverlong + "12 is longer than three characters: ", {}},
      // The page ends at 0x1A, so the 2 before it is a last line without a
      // line feed.
      {"EndOfPageMarkInsideTheHeader", "3\n0\n0\n0\n2\x1A\n0\n0\n0\n0\n1\n2\n3\n",
       kTooFew + "4 values, a capture page needs at least 9: ", {}},
      {"PictureFileRenamedToHtml", "\x89PNG\r\n\x1A\n" + Garbage(2048, 1),
       kOverlong + "1 is longer than three characters: ", {}},
      {"BinaryGarbageInShortLines", GarbageInShortLines(3000, 2), "", {}},
      // C's atoi stops at a NUL: "64\0" is 64, and a lone NUL is 0.
      {"NulBytesAfterTheDigits", std::string(kNulsAfterDigits, sizeof kNulsAfterDigits - 1), "",
       Concat(testing::BmpHeader(2, 1), {7, 7, 7, 0, 0, 0, 200, 200, 200})},
      {"NulBytesWithoutLineFeeds", std::string(4096, '\0'), kOverlong + "1 is longer than three characters: ", {}},
  };
  // The largest sizes a header can claim, with a data section of a few
  // bytes: nothing may be sized by the claim.
  const char* const mode_names[] = {"Direct", "Chroma420", "Grey8", "Grey4", "Grey2"};
  for (int mode = 0; mode < 5; ++mode) {
    for (bool packed : {false, true}) {
      const std::uint8_t format = testing::FormatByte(static_cast<ColourMode>(mode), packed);
      pages.push_back({std::string("LargestSize") + mode_names[mode] + (packed ? "Packed" : ""),
                       testing::PageText(0xFFFFFFFF, 0xFFFFFFFF, format, {9, 9, 2, 200, 100, 50, 25}), "", {}});
    }
  }
  return pages;
}

class HostilePageTest : public ::testing::TestWithParam<HostilePage> {};

TEST_P(HostilePageTest, EndsAsItShouldAndLosesNothing) {
  const HostilePage& hostile = GetParam();
  testing::TempDir dir;
  const std::string page = dir.File("x.html");
  const std::string bitmap = dir.File("x.bmp");
  testing::WriteFileBytes(page, hostile.text);
  testing::WriteFileBytes(bitmap, kEarlierBitmap);
  const std::optional<Bytes> model = testing::ConvertWithModel(hostile.text);

  std::string message;
  const bool converted = ConvertHtmlFile(page, message);

  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"x.bmp", "x.html"}));
  if (!hostile.refusal.empty()) {
    EXPECT_FALSE(model.has_value()) << "the model takes a page meant to be refused";
    EXPECT_FALSE(converted);
    EXPECT_EQ(message, hostile.refusal + page);
    EXPECT_EQ(testing::ReadFileBytes(bitmap), Bytes(kEarlierBitmap.begin(), kEarlierBitmap.end()));
    return;
  }
  ASSERT_TRUE(model.has_value()) << "the model refuses a page meant to convert";
  EXPECT_TRUE(converted) << message;
  EXPECT_EQ(message, "Converted HTML-file successfully to " + bitmap + ".");
  EXPECT_EQ(testing::ReadFileBytes(bitmap), hostile.bitmap.value_or(*model));
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePageTest, ::testing::ValuesIn(SmallHostilePages()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillet
