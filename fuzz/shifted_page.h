// A page moved behind empty lines and served in short reads.
//
// Empty lines are no values, so the moved page must convert exactly as the
// page itself. The padding carries the page's own bytes across the seam
// between two read chunks, which pages of a few kilobytes never reach, and
// the short reads make every chunk take many reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/page_text.h"

namespace quillet::fuzz {

class ShiftedPage : public PageSource {
 public:
  ShiftedPage(std::span<const std::uint8_t> bytes, std::uint64_t blank_lines, std::size_t read_limit)
      : bytes_(bytes), blank_lines_(blank_lines), read_limit_(read_limit) {}

  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t blank_lines_;
  std::size_t read_limit_;
};

}  // namespace quillet::fuzz
