// A page in memory, shown to the converter the way a file may show it:
// moved behind empty lines, served in short reads, in chunks of the
// size a test chooses.
//
// Empty lines are no values, so the moved page must convert exactly as the
// page itself. Small chunks make a page of a few lines cross the seam
// between two chunks many times, and the padding moves those seams to
// every place in the page; the short reads make every chunk take many
// reads. One ShiftedPage serves page after page, keeping its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/page/page_text.h"

namespace quillet::fuzz {

class ShiftedPage : public PageSource {
 public:
  // The next page to serve, from its start; `shuffles` chooses how the
  // reader takes plain lines (see PageSource::shuffles_values).
  void Show(std::span<const std::uint8_t> bytes, std::uint64_t blank_lines, std::size_t read_limit,
            std::size_t chunk_size, bool shuffles = true);

  // The page as a file shows it: from the start, in whole chunks of the
  // usual size.
  void ShowWhole(std::span<const std::uint8_t> bytes);

  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t blank_lines_ = 0;
  std::size_t read_limit_ = 0;
};

}  // namespace quillet::fuzz
