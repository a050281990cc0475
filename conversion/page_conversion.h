// One page through the whole road, in one reading of its text: its header,
// its data section expanded, and the bitmap's bytes as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/bmp/bitmap_layout.h"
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
    // Only for a standard bitmap or a PNG:
    NoPicture,     // the header's width or height is 0
    NoWholePixel,  // the data gives fewer than three pixel bytes
    TooLarge,      // more than kMaxPictureSide pixels wide or tall
    FileTooLarge,  // more bytes than a bitmap's header can state
  };
  Kind kind = Converted;
  std::uint64_t detail = 0;
};

// Writes the bitmap of `page` to `bitmap`, laid out as `layout` says. A
// page found to be no capture page on the way may have written part of a
// bitmap by then: when the outcome is not Converted, what `bitmap` holds
// is no bitmap, and the caller drops it (a ReplacingFile is simply not
// committed). A standard bitmap shows the picture a PNG of the page shows,
// and is refused where the PNG is; its header is written last. An
// unpadded bitmap's rows may be far wider: what memory should not hold of
// them goes to `spill`; without one, memory holds it all.
PageOutcome ConvertPage(PageSource& page, RewritableOutput& bitmap, BitmapLayout layout = BitmapLayout::Standard,
                        const ReadOptions& options = {}, Spill* spill = nullptr);

// The standard bitmap of a page whose bytes arrive while it converts, from
// a source that may say they are still to come (PageReader): ConvertPage,
// as far as the bytes that have come allow at each call.
class PageConversion {
 public:
  PageConversion(PageSource& page, RewritableOutput& bitmap, const ReadOptions& options = {});
  ~PageConversion();
  PageConversion(const PageConversion&) = delete;
  PageConversion& operator=(const PageConversion&) = delete;

  // The outcome ConvertPage gives, once the page is read; nothing while
  // its next bytes are still to come.
  std::optional<PageOutcome> Continue();

 private:
  struct Conversion;
  std::unique_ptr<Conversion> conversion_;
};

// Writes the picture that the bitmap of `page` shows to `png`, as a PNG
// as tall as the rows its data fills. A page whose picture a PNG cannot
// show is refused before a single byte is written. Rows beyond what
// memory should hold go to `spill` (png_picture.h); without one, memory
// holds them all.
PageOutcome ConvertPageToPng(PageSource& page, ByteOutput& png, SpillFile* spill = nullptr,
                             const ReadOptions& options = {});

// The one-line message of a page whose outcome is not Converted, naming
// the output "BMP-file" or "PNG-file" as `file_kind` says.
std::string OutcomeMessage(const PageOutcome& outcome, std::string_view page_path, std::string_view output_path,
                           std::string_view file_kind);

}  // namespace quillet
