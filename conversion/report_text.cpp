/*
 * Builds the report's texts by joining fixed wording with a path made harmless to show. ReportName
 * walks the path one character at a time: DecodeUtf8 measures and decodes it, two predicates
 * decide whether it may appear as it is, and AppendHex writes the escape when it may not. Message
 * puts the result after the wording, and the line and message builders go through it for their
 * paths. The prefix tests compare against the same literals that the builders begin with, so a
 * change to one needs the other. Nothing is kept between calls.
 */
#include "conversion/report_text.h"

namespace quillet {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the highest digit first and keeps leading zeros: for 0x0A with two digits, shift runs 4,
// 0 and gives "0A". Bits above the asked digits are dropped without notice, so the caller must
// choose a width that holds the value.
void AppendHex(std::string& out, std::string_view prefix, unsigned value, int digits) {
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

// The length of the UTF-8 character that starts `text`, and its code
// point; 0 when the bytes there are no valid UTF-8 (a stray continuation
// byte, a truncated or overlong form, a surrogate, or beyond U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  // char may be signed; without the cast, bytes from 0x80 up would miss every range below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads without a check, so text must not be empty; the loop in ReportName sees to that.
  const unsigned lead = byte(0);
  std::size_t length = 0;
  // The smallest code point that needs this length. E0 80 AF decodes to 0x2F, below 0x800, and is
  // refused as overlong.
  char32_t lowest = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, code_point = lead & 0x07;
  } else {
    // Also catches C0 and C1, which could only begin overlong forms, and F5 and up, which lie
    // beyond U+10FFFF.
    return 0;
  }
  // Must come before the loop, which reads up to length bytes.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  // The lead byte alone does not settle the upper limit: F4 90 80 80 gets this far and gives
  // 0x110000. On failure code_point may already hold a partial value.
  if (code_point < lowest || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

bool BreaksOrSteers(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Characters that show nothing, or turn the text around them, let one name
// read as another: "x", U+202E and "lmth.bmp" show as "xpmb.html".
bool HidesOrReorders(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || c == 0xFEFF || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// On Windows the backslash separates folders and no name holds one, so it
// is shown as it is; elsewhere a name may hold one, and it is doubled so
// that a name spelling out "\x0A" never reads as one holding a line feed.
#ifdef _WIN32
constexpr bool kBackslashIsShownDoubled = false;
#else
constexpr bool kBackslashIsShownDoubled = true;
#endif

// Only the path is escaped; text goes in as it is, so it must never carry part of a file name.
std::string Message(std::string_view text, std::string_view path) {
  std::string message(text);
  message += ReportName(path);
  return message;
}

}  // namespace

std::string ReportName(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  while (!path.empty()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(path, c);
    if (length == 0) {
      // Drops one byte only, so that decoding resumes at the very next one: E2 80 followed by "a"
      // shows as \xE2\x80a.
      AppendHex(shown, "\\x", static_cast<unsigned char>(path[0]), 2);
      path.remove_prefix(1);
      continue;
    }
    if (c == '\\' && kBackslashIsShownDoubled) {
      shown += "\\\\";
    } else if (!BreaksOrSteers(c) && !HidesOrReorders(c)) {
      shown.append(path.substr(0, length));
    } else if (c < 0x80) {
      AppendHex(shown, "\\x", static_cast<unsigned>(c), 2);
    } else {
      // Four digits are enough because no character the two predicates pick lies above U+FEFF;
      // adding one beyond U+FFFF would need a longer escape.
      AppendHex(shown, "\\u", static_cast<unsigned>(c), 4);
    }
    path.remove_prefix(length);
  }
  return shown;
}

bool IsErrorLine(std::string_view line) { return line.starts_with("Error: "); }
bool IsNoHtmlFileLine(std::string_view line) { return line.starts_with("No html-file: "); }
bool IsFailureLine(std::string_view line) { return IsErrorLine(line) || IsNoHtmlFileLine(line); }

std::string FilesToConvertLine(std::size_t total) { return std::to_string(total) + " files to convert...\n\n"; }

std::string ConvertingLine(std::string_view path) { return Message("Converting: ", path) + "\n"; }

std::string NoHtmlFileLine(std::string_view path) { return Message("No html-file: ", path) + "\n\n"; }

std::string CountLine(std::size_t converted, std::size_t total) {
  return "\n--- Converted " + std::to_string(converted) + " of " + std::to_string(total) + " files! ---";
}

// From here on the messages carry no line break of their own, unlike the batch lines above.
std::string ConvertedMessage(std::string_view output_path) {
  return Message("Converted HTML-file successfully to ", output_path) + ".";
}

std::string CannotOpenMessage(std::string_view path) { return Message("Error: Couldn't open HTML-file: ", path); }

std::string NoDescriptorToOpenMessage(std::string_view path) {
  return Message("Error: Too many open files to open HTML-file: ", path);
}

std::string ForeignLinkMessage(std::string_view path) {
  return Message("Error: HTML-file links to a file its folder's owner may not read: ", path);
}

std::string NoDescriptorToCreateMessage(std::string_view file_kind, std::string_view output_path) {
  // The joined string is a temporary, which is fine because Message copies it before returning.
  return Message("Error: Too many open files to create " + std::string(file_kind) + ": ", output_path);
}

std::string CannotReadMessage(std::string_view path) { return Message("Error: Couldn't read HTML-file: ", path); }

std::string CannotCreateMessage(std::string_view file_kind, std::string_view output_path) {
  return Message("Error: Couldn't create " + std::string(file_kind) + ": ", output_path);
}

std::string CannotWriteMessage(std::string_view file_kind, std::string_view output_path) {
  return Message("Error: Couldn't write " + std::string(file_kind) + ": ", output_path);
}

std::string OverlongLineMessage(std::uint64_t line, std::string_view path) {
  return Message("Error: Line " + std::to_string(line) + " is longer than three characters: ", path);
}

std::string TooFewValuesMessage(std::uint64_t values, std::string_view path) {
  return Message("Error: Only " + std::to_string(values) + " values, a capture page needs at least 9: ", path);
}

std::string NoPictureMessage(std::string_view file_kind, std::string_view path) {
  return Message("Error: No picture for a " + std::string(file_kind) + ", the width or the height is 0: ", path);
}

std::string NoWholePixelMessage(std::string_view file_kind, std::string_view path) {
  return Message("Error: No picture for a " + std::string(file_kind) + ", the data holds no whole pixel: ", path);
}

std::string TooLargeMessage(std::string_view file_kind, std::uint32_t largest_side, std::string_view path) {
  // With "PNG-file" and 100 this reads "Picture too large for a PNG-file, more than 100 pixels
  // wide or tall: " before the path.
  return Message("Error: Picture too large for a " + std::string(file_kind) + ", more than " +
                     std::to_string(largest_side) + " pixels wide or tall: ",
                 path);
}

std::string FileTooLargeMessage(std::string_view file_kind, std::string_view path) {
  return Message("Error: Picture too large for a " + std::string(file_kind) + ", which holds at most 4 GiB: ", path);
}

}  // namespace quillet
