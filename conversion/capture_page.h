// Capture pages and their conversion to 24-bit bitmaps.
//
// A capture page is a text file named *.html that holds one decimal value
// per line: four bytes of width, four bytes of height, a format byte, then
// the picture data, optionally run-length packed, in one of five colour
// modes. ConvertHtmlFile turns one page into a bitmap beside it.
#pragma once

#include <cstdint>
#include <string>

namespace quillet {

// The colour mode, from bits 7 to 5 of the format byte.
enum class ColourMode : std::uint8_t {
  Direct = 0,     // three bytes per pixel, as sent
  Chroma420 = 1,  // luma per pixel, chroma shared by 2 x 2 pixels
  Grey8 = 2,      // one grey pixel per byte
  Grey4 = 3,      // two grey pixels per byte
  Grey2 = 4,      // four grey pixels per byte
};

struct PageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ColourMode mode = ColourMode::Direct;
  bool packed = false;
};

// What a page becomes: the bitmap, or a PNG of the picture it shows.
enum class OutputFormat {
  Bitmap,
  Png,
};

// Converts the capture page at `path` into a bitmap at the same path with
// its last four characters replaced by "bmp" (shot.html -> shot.bmp), or
// by "png" for a PNG.
//
// Returns true when the file was written. `message` is cleared on entry
// and holds exactly one line on return: "Converted HTML-file successfully
// to <output path>." or a text that starts with "Error: ". A failure leaves
// no file behind and an existing file of that name byte-identical.
// Nothing is thrown: even running out of memory ends in a message. Calls
// share nothing, so several may run at once on different threads.
bool ConvertHtmlFile(std::string path, std::string& message, OutputFormat format = OutputFormat::Bitmap) noexcept;

// The output path for a page path in `format`.
std::string OutputPathFor(const std::string& page_path, OutputFormat format);

}  // namespace quillet
