// Reads capture pages: one value per line, by these rules.
//  - A line ends at a line feed; a carriage return right before it is not
//    part of the line. Any other carriage return is an ordinary character.
//  - An empty line is no value, wherever it stands.
//  - A line holds at most three characters; a longer one spoils the page.
//  - A value counts only when a line feed follows it: a last line that runs
//    into the end of the page is ignored.
//  - A value reads like C's atoi (white space, a sign, digits up to the
//    first other character, 0 without digits); only its low 8 bits count.
// Values 1-4 are the width and 5-8 the height, least significant byte
// first; value 9 is the format byte; the rest is the data section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/capture_page.h"
#include "conversion/page_text.h"

namespace quillet {

inline constexpr std::uint64_t kHeaderValues = 9;

struct ValueCount {
  std::uint64_t values = 0;
  // The 1-based number of the first line longer than three characters;
  // 0 when every line is short enough. Counting stops there.
  std::uint64_t overlong_line = 0;
  // The system reported an error while the page was read.
  bool unreadable = false;
};

// Counts the page's values, header included, and finds the first line that
// spoils the page.
ValueCount CountValues(PageSource& page);

// The page header from values 1 to 9. The page must hold at least nine
// values and no overlong line (see CountValues).
PageHeader ReadPageHeader(PageSource& page);

// Takes the data section piece by piece, in page order.
class DataSectionSink {
 public:
  virtual ~DataSectionSink() = default;
  // Returns false when no more of the data section is wanted.
  virtual bool Take(std::span<const std::uint8_t> data) = 0;
};

// Passes values 10 to `count` to `sink`, one byte per value, in pieces of
// bounded size, until the sink wants no more. The page must have passed CountValues without an overlong
// line, and `count` is what it returned.
// Returns false when the page could not be read to its end.
bool ReadDataSection(PageSource& page, std::uint64_t count, DataSectionSink& sink);

}  // namespace quillet
