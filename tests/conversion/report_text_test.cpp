// A file name is shown so that it always takes one line of the report and
// cannot steer the terminal that shows it; every other name is shown as it
// is.
#include "conversion/report_text.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// One row of the table: `name` goes into ReportName and `shown` is the exact text expected back.
struct NameCase {
  const char* what;
  // A std::string rather than a C string, so that a name can hold a NUL: that row passes its
  // length, 4, and the bytes after the NUL still count.
  std::string name;
  std::string shown;
};

TEST(ReportName, EscapesWhatBreaksALineOrSteersATerminal) {
  const NameCase cases[] = {
      {"plain", "/caps/shot 1.html", "/caps/shot 1.html"},
      {"UTF-8 letters", "/caps/\xc3\xbc\xe2\x82\xac\xf0\x9f\x99\x82.html", "/caps/\xc3\xbc\xe2\x82\xac\xf0\x9f\x99\x82.html"},
#ifdef _WIN32
      {"backslashes separate folders", "C:\\caps\\x.html", "C:\\caps\\x.html"},
#else
      {"backslash doubled", "a\\x0A.html", "a\\\\x0A.html"},
      {"backslash beside an escape", "a\\\n", "a\\\\\\x0A"},
#endif
      {"line feed", "a\nConverted HTML-file successfully to /x.", "a\\x0AConverted HTML-file successfully to /x."},
      {"CR and tab", "a\rb\tc", "a\\x0Db\\x09c"},
      {"escape sequence", "\x1b[2Jx.html", "\\x1B[2Jx.html"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"C1 control", "a\xc2\x85" "b\xc2\x9b", "a\\u0085b\\u009B"},
      {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
      {"zero-width characters", "a\xe2\x80\x8b" "b\xe2\x80\x8f" "c\xef\xbb\xbf", "a\\u200Bb\\u200Fc\\uFEFF"},
      {"bidirectional controls", "x\xe2\x80\xaelmth.bmp\xe2\x81\xa6\xe2\x81\xa9", "x\\u202Elmth.bmp\\u2066\\u2069"},
      {"neighbours of the hidden ones stay", "a\xe2\x80\x8a" "b\xe2\x80\x90" "c\xe2\x81\xaa", "a\xe2\x80\x8a" "b\xe2\x80\x90" "c\xe2\x81\xaa"},
      {"byte that is not UTF-8", "n\xff.html", "n\\xFF.html"},
      {"truncated character", "a\xc3", "a\\xC3"},
      {"overlong slash", "a\xc0\xaf", "a\\xC0\\xAF"},
      {"encoded surrogate", "a\xed\xa0\x80", "a\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "a\xf4\x90\x80\x80", "a\\xF4\\x90\\x80\\x80"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(ReportName(c.name), c.shown) << c.what;
}

// Each message must pass its name through the same escaping, so a line feed or carriage return in
// a path cannot split the report.
TEST(ReportText, MessagesShowTheEscapedName) {
  EXPECT_EQ(ConvertedMessage("/caps/a\nb.bmp"), "Converted HTML-file successfully to /caps/a\\x0Ab.bmp.");
  EXPECT_EQ(CannotOpenMessage("x\r.html"), "Error: Couldn't open HTML-file: x\\x0D.html");
  EXPECT_EQ(CannotCreateMessage("PNG-file", "/p.png"), "Error: Couldn't create PNG-file: /p.png");
  EXPECT_EQ(OverlongLineMessage(7, "/p.html"), "Error: Line 7 is longer than three characters: /p.html");
  // The leading line feed belongs to the message itself and stays unescaped.
  EXPECT_EQ(CountLine(1, 2), "\n--- Converted 1 of 2 files! ---");
}

}  // namespace
}  // namespace quillet
