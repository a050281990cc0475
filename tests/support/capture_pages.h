// Capture pages for tests: built from values, converted in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/page/capture_page.h"
#include "conversion/page_conversion.h"

namespace quillet::testing {

using Bytes = std::vector<std::uint8_t>;

// A bitmap written to memory. A rewrite beyond the bytes stored fails, as
// it would break the promise of a file's.
class MemoryOutput : public RewritableOutput {
 public:
  bool Store(std::span<const std::uint8_t> bytes) override {
    written.insert(written.end(), bytes.begin(), bytes.end());
    store_ends.push_back(written.size());
    return true;
  }
  bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset > written.size() || bytes.size() > written.size() - offset) return false;
    std::copy(bytes.begin(), bytes.end(), written.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  Bytes written;
  // Where each store ended in `written`: how the output reached its file.
  std::vector<std::size_t> store_ends;
};

// The format byte for a mode, with bit 4 set for a packed page.
std::uint8_t FormatByte(ColourMode mode, bool packed);

// The text of a page: the nine header values, then `data`, one value per
// line, each line ended by `line_end`.
std::string PageText(std::uint32_t width, std::uint32_t height, std::uint8_t format, const Bytes& data,
                     const std::string& line_end = "\n");

// The 54-byte header of an unpadded bitmap of these sizes.
Bytes BmpHeader(std::uint32_t width, std::uint32_t height);
// The 54-byte header of a standard bitmap of `width` x `rows` pixels, its
// rows padded to four bytes.
Bytes StandardBmpHeader(std::uint32_t width, std::uint32_t rows);

// `count` bytes that change from one to the next and repeat only after
// many rows, so that no two pixels of a small picture look alike.
Bytes Ramp(std::size_t count);

// A page in `mode` whose data values are `data`, packed or not.
std::string ModePage(std::uint32_t width, std::uint32_t height, ColourMode mode, const Bytes& data,
                     bool packed = false);

// A packed Grey8 page: `rows` rows of stripes 257 pixels wide, a grey
// level each, enough rows that a PNG's bands beyond the first ones are
// deflated.
std::string StripesPage(std::uint32_t width, std::uint32_t height, std::uint32_t rows);

struct MemoryConversion {
  PageOutcome outcome;
  Bytes bitmap;
};

// Runs `text` through the converter's own road, in memory, reading it as
// `options` say.
MemoryConversion ConvertInMemory(const std::string& text, const ReadOptions& options = {},
                                 BitmapLayout layout = BitmapLayout::Standard);

// The straightforward model's bitmap for `text`, or nothing when the model
// refuses the page.
std::optional<Bytes> ConvertWithModel(const std::string& text, BitmapLayout layout = BitmapLayout::Standard);

// Bytes of a file, or empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace quillet::testing
