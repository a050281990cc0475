// One page through the whole road, in one reading of its text: its header,
// its data section expanded, and the bitmap's bytes as they come.
#pragma once

#include <cstdint>

#include "conversion/pixels/byte_sink.h"
#include "conversion/page/page_reader.h"
#include "conversion/files/spill_file.h"

namespace quillet {

struct PageOutcome {
  enum Kind {
    Converted,
    OverlongLine,  // detail: the 1-based number of the line
    TooFewValues,  // detail: how many values the page holds
    Unreadable,
    WriteFailed,
    // Only for a PNG:
    NoPicture,     // the header's width or height is 0
    NoWholePixel,  // the data gives fewer than three pixel bytes
    TooLargeForPng,
  };
  Kind kind = Converted;
  std::uint64_t detail = 0;
};

// Writes the bitmap of `page` to `bitmap`. A page found to be no capture
// page on the way may have written part of a bitmap by then: when the
// outcome is not Converted, what `bitmap` holds is no bitmap, and the
// caller drops it (a ReplacingFile is simply not committed).
PageOutcome ConvertPage(PageSource& page, ByteOutput& bitmap, const ReadOptions& options = {});

// Writes the picture that the bitmap of `page` shows to `png`, as a PNG
// as tall as the rows its data fills. A page whose picture a PNG cannot
// show is refused before a single byte is written. Rows beyond what
// memory should hold go to `spill` (png_picture.h); without one, memory
// holds them all.
PageOutcome ConvertPageToPng(PageSource& page, ByteOutput& png, SpillFile* spill = nullptr,
                             const ReadOptions& options = {});

}  // namespace quillet
