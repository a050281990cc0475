/*
 * Converts between UTF-16 and a UTF-8 that also admits lone surrogates, one code point at a time.
 * Going out, a surrogate pair is joined first and any other unit is encoded as it stands. Coming
 * back, DecodeOne reads a sequence and moves the position on, and AppendUtf16 splits what lies
 * above U+FFFF. Malformed bytes become U+FFFD instead of ending the conversion.
 */
#include "window_win32/wide_text.h"

#include <cstdint>

namespace quillet {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void AppendUtf16(char32_t code_point, std::wstring& out) {
  if (code_point < 0x10000) {
    out += static_cast<wchar_t>(code_point);
    return;
  }
  // The 20 bits left are shared out ten and ten: U+1F600 leaves 0xF600, giving D83D DE00.
  code_point -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (code_point >> 10));
  out += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
}

// The length of the sequence a lead byte starts and the bits it carries;
// zero length for a byte that cannot start one.
struct Lead {
  std::size_t length;
  char32_t bits;
};

Lead ReadLead(std::uint8_t byte) {
  if (byte < 0x80) return {1, byte};
  // C0 and C1 could start only overlong forms, so they are no lead bytes.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, byte & 0x0Fu};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, byte & 0x07u};
  return {0, 0};
}

// Indexed by sequence length: the smallest code point that needs so many bytes. E0 80 80 decodes
// to 0, below 0x800, and is refused as overlong.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

// Decodes the sequence at `at`, or returns kReplacement and consumes one
// byte when it is malformed, overlong or beyond U+10FFFF.
char32_t DecodeOne(std::string_view text, std::size_t& at) {
  const Lead lead = ReadLead(static_cast<std::uint8_t>(text[at]));
  if (lead.length == 0 || text.size() - at < lead.length) {
    ++at;
    return kReplacement;
  }
  char32_t code_point = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[at + i]);
    if ((byte & 0xC0) != 0x80) {
      // Just the lead is consumed, so the byte that broke the sequence is read again: E2 41 42
      // gives U+FFFD, then "AB".
      ++at;
      return kReplacement;
    }
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  // Surrogates must pass this check, or lone ones would not survive the round trip: ED A0 80 gives
  // back D800.
  if (code_point < kSmallest[lead.length] || code_point > 0x10FFFF) {
    ++at;
    return kReplacement;
  }
  at += lead.length;
  return code_point;
}

}  // namespace

std::string Wtf8FromUtf16(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<char32_t>(text[i]);
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const auto low = static_cast<char32_t>(text[++i]);
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::wstring Utf16FromWtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) AppendUtf16(DecodeOne(text, at), out);
  return out;
}

}  // namespace quillet
