// Capture pages for tests: built from values, converted in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/page/capture_page.h"
#include "conversion/page_conversion.h"

namespace quillet::testing {

using Bytes = std::vector<std::uint8_t>;

// A bitmap written to memory.
class MemoryOutput : public ByteOutput {
 public:
  bool Store(std::span<const std::uint8_t> bytes) override {
    written.insert(written.end(), bytes.begin(), bytes.end());
    return true;
  }
  Bytes written;
};

// The format byte for a mode, with bit 4 set for a packed page.
std::uint8_t FormatByte(ColourMode mode, bool packed);

// The text of a page: the nine header values, then `data`, one value per
// line, each line ended by `line_end`.
std::string PageText(std::uint32_t width, std::uint32_t height, std::uint8_t format, const Bytes& data,
                     const std::string& line_end = "\n");

// The 54-byte bitmap header the converter writes for these sizes.
Bytes BmpHeader(std::uint32_t width, std::uint32_t height);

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

// Runs `text` through the converter's own road, in memory, taking blocks
// of plain lines as `plain_lines` says.
MemoryConversion ConvertInMemory(const std::string& text, PlainLines plain_lines = PlainLines::AsTheProcessorAllows);

// The straightforward model's bitmap for `text`, or nothing when the model
// refuses the page.
std::optional<Bytes> ConvertWithModel(const std::string& text);

// Bytes of a file, or empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace quillet::testing
