// Names between Windows' UTF-16 and the core's UTF-8: every name Windows
// can spell must come back unchanged, lone surrogates included.
#include "conversion/files/win32/wide_text_win32.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

struct NameCase {
  const char* what;
  std::wstring wide;
  std::string utf8;
};

TEST(WideText, NamesGoBothWaysUnchanged) {
  const NameCase cases[] = {
      {"ASCII", L"C:\\caps\\shot1.html", "C:\\caps\\shot1.html"},
      {"two-byte", L"\u00e9", "\xc3\xa9"},
      {"no ANSI code page spells both", L"\u4e2d\u0416", "\xe4\xb8\xad\xd0\x96"},
      {"pair of surrogates", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
      {"lone high surrogate", std::wstring(L"a\xd800" L"b"), "a\xed\xa0\x80" "b"},
      {"lone low surrogate at the end", std::wstring(L"a\xdc00"), "a\xed\xb0\x80"},
      {"low before high", std::wstring(L"\xdc00\xd800"), "\xed\xb0\x80\xed\xa0\x80"},
      {"highest point", L"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},
  };
  for (const NameCase& name : cases) {
    EXPECT_EQ(Utf8FromWide(name.wide), name.utf8) << name.what;
    EXPECT_EQ(WideFromUtf8(name.utf8), name.wide) << name.what;
  }
}

TEST(WideText, MalformedBytesBecomeReplacementCharacters) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"\x80", L"\xfffd"},
      {"a\xc3", L"a\xfffd"},                       // cut short at the end
      {"\xc3(", L"\xfffd("},                       // a continuation missing
      {"\xc0\xaf", L"\xfffd\xfffd"},               // overlong slash
      {"\xf4\x90\x80\x80", L"\xfffd\xfffd\xfffd\xfffd"},  // beyond U+10FFFF
      {"\xff", L"\xfffd"},
  };
  for (const auto& [bytes, wide] : cases) EXPECT_EQ(WideFromUtf8(bytes), wide) << bytes.size() << " bytes";
}

}  // namespace
}  // namespace quillet
