/*
 * Converts between UTF-16 and UTF-8 one code point at a time. Each direction decodes a code point
 * from its input, then appends it in the other encoding. Neither appender checks for surrogates,
 * which is what lets a lone one through: 0xD800 becomes ED A0 80 and decodes back to 0xD800.
 */
#include "conversion/files/win32/wide_text_win32.h"

#include <cstdint>

namespace quillet {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& text, char32_t point) {
  auto put = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | (point >> 6));
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    put(0xE0 | (point >> 12));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | (point >> 18));
    put(0x80 | ((point >> 12) & 0x3F));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  }
}

void AppendUtf16(std::wstring& wide, char32_t point) {
  if (point < 0x10000) {
    wide.push_back(static_cast<wchar_t>(point));
  } else {
    // The 20 bits left are split in two halves of ten: U+1F600 leaves 0xF600, giving D83D DE00.
    point -= 0x10000;
    wide.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
    wide.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
  }
}

// The code point of the sequence at text[at], and its length in `used`.
// Overlong forms and points beyond U+10FFFF are refused; surrogates are
// taken, since they stand for the lone ones of a Windows name.
char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& used) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  // Every refusal below leaves this at 1, so the caller moves on by one byte and tries again from
  // the next.
  used = 1;
  if (lead < 0x80) return lead;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return kReplacement;
  // Keeps the lead's payload bits: five, four or three for lengths 2, 3 and 4.
  char32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    point = point << 6 | (next & 0x3F);
  }
  // Indexed by length: C0 80 decodes to 0, below 0x80, and is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF) return kReplacement;
  used = length;
  return point;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
  std::string text;
  text.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t unit = static_cast<char16_t>(wide[i]);
    if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      // The increment consumes the low surrogate, so the loop does not append it again.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
    }
    AppendUtf8(text, unit);
  }
  return text;
}

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring wide;
  // Enough for any input, since no sequence yields more units than it has bytes.
  wide.reserve(text.size());
  for (std::size_t at = 0, used = 0; at < text.size(); at += used) {
    AppendUtf16(wide, DecodeAt(text, at, used));
  }
  return wide;
}

}  // namespace quillet
