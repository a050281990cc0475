// A page in memory, shown to the converter the way a file may show it:
// moved behind empty lines and served in short reads.
//
// Empty lines are no values, so the moved page must convert exactly as the
// page itself. Read in small chunks (ReadOptions), a page of a few lines
// crosses the seam between two chunks many times, and the padding moves
// those seams to every place in the page; the short reads make every
// chunk take many reads. A page may also arrive as in a browser: every
// other read finds its next bytes still to come. One ShiftedPage serves
// page after page, keeping its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/page/page_text.h"

namespace quillet::fuzz {

class ShiftedPage : public PageSource {
 public:
  // The next page to serve, from its start; `arriving`, a read with bytes
  // follows each read that finds them still to come.
  void Show(std::span<const std::uint8_t> bytes, std::uint64_t blank_lines, std::size_t read_limit,
            bool arriving = false);

  // The page as a file shows it: from the start, in reads as long as asked.
  void ShowWhole(std::span<const std::uint8_t> bytes);

  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t blank_lines_ = 0;
  std::size_t read_limit_ = 0;
  bool arriving_ = false;
  bool bytes_came_ = false;  // at the read before
};

}  // namespace quillet::fuzz
