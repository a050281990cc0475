// Every text of the report, in one place: the lines the batch writes
// around each file and the one-line message of each file's outcome. The
// window and the command line show exactly these texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// `path` as the report shows it. A file name may hold anything but "/" and
// NUL, so a name could otherwise break a report line in two, forge a line
// of its own, or steer the terminal that shows it. Characters that do so
// are shown escaped: a byte below 0x20 and 0x7F as \xHH, the controls
// U+0080 to U+009F and the line and paragraph separators U+2028 and
// U+2029 as \uHHHH, and a byte that is not part of valid UTF-8 as \xHH.
// Characters that show nothing or reorder the text around them, so that
// one name would read as another (zero-width U+200B to U+200F and U+FEFF,
// bidirectional controls U+202A to U+202E and U+2066 to U+2069), are shown
// as \uHHHH too. A backslash is shown doubled, so that no name reads as
// an escape, except on Windows, where it only separates folders. Every
// other name is shown exactly as it is.
std::string ReportName(std::string_view path);

// How the report's lines begin. A file's name never starts a line (every
// line break in a name is shown escaped), so a line's beginning is always
// the batch's own text.
bool IsErrorLine(std::string_view line);       // "Error: ...", a page that failed
bool IsNoHtmlFileLine(std::string_view line);  // "No html-file: PATH", a file that is no page
// Either: the lines a user must not miss.
bool IsFailureLine(std::string_view line);

// The lines of the batch.
std::string FilesToConvertLine(std::size_t total);  // "N files to convert...\n\n"
std::string ConvertingLine(std::string_view path);  // "Converting: PATH\n"
std::string NoHtmlFileLine(std::string_view path);  // "No html-file: PATH\n\n"
std::string CountLine(std::size_t converted, std::size_t total);  // "\n--- Converted K of N files! ---"

// The message of a page that converted: "Converted HTML-file successfully
// to PATH." with the path of the file written.
std::string ConvertedMessage(std::string_view output_path);

// The messages of a page that failed. `file_kind` names the output:
// "BMP-file" or "PNG-file".
std::string CannotOpenMessage(std::string_view path);
// The system gave the process no more open files: the file is not at fault.
std::string NoDescriptorToOpenMessage(std::string_view path);
// The page is a link to a file that the owner of the link's folder may not
// read: converting it would hand them that file's bytes.
std::string ForeignLinkMessage(std::string_view path);
std::string NoDescriptorToCreateMessage(std::string_view file_kind, std::string_view output_path);
std::string CannotReadMessage(std::string_view path);
std::string CannotCreateMessage(std::string_view file_kind, std::string_view output_path);
std::string CannotWriteMessage(std::string_view file_kind, std::string_view output_path);
std::string OverlongLineMessage(std::uint64_t line, std::string_view path);
std::string TooFewValuesMessage(std::uint64_t values, std::string_view path);
// Why a page has no picture that a bitmap or a PNG can show.
std::string NoPictureMessage(std::string_view file_kind, std::string_view path);
std::string NoWholePixelMessage(std::string_view file_kind, std::string_view path);
std::string TooLargeMessage(std::string_view file_kind, std::uint32_t largest_side, std::string_view path);
// More bytes than the file's header can state.
std::string FileTooLargeMessage(std::string_view file_kind, std::string_view path);
inline constexpr std::string_view kOutOfMemoryMessage = "Error: Not enough memory to read the file!";
inline constexpr std::string_view kUnexpectedFailureMessage = "Error: Couldn't convert HTML-file.";

}  // namespace quillet
