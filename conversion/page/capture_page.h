// The first stage of a page's road: reading its text. A capture page is a
// text file named *.html that holds one decimal value per line: four bytes
// of width, four bytes of height, a format byte, then the picture data,
// optionally run-length packed, in one of five colour modes.
//
// Here: the header record (this file), the page's text in chunks
// (page_text.h), its line feeds found a block at a time (line_blocks.h),
// plain lines read by byte shuffles (shuffled_values.h), and the reader
// that hands on the header and the data section (page_reader.h). Nothing
// here knows of pixels or files.
#pragma once

#include <cstdint>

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

}  // namespace quillet
