/*
 * Serves a run of line feeds and the page after it as one source, without joining them in memory.
 * Show or ShowWhole sets the page that ReadAt then serves.
 */
#include "fuzz/shifted_page.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillet::fuzz {

void ShiftedPage::Show(std::span<const std::uint8_t> bytes, std::uint64_t blank_lines, std::size_t read_limit,
                       bool arriving) {
  // A view, not a copy: the caller's bytes must outlive the reads.
  bytes_ = bytes;
  blank_lines_ = blank_lines;
  read_limit_ = read_limit;
  arriving_ = arriving;
  bytes_came_ = false;
}

void ShiftedPage::ShowWhole(std::span<const std::uint8_t> bytes) {
  Show(bytes, 0, std::numeric_limits<std::size_t>::max());
}

std::ptrdiff_t ShiftedPage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (arriving_) {
    // Show clears the flag, so the first read serves bytes and the second finds them still to
    // come.
    bytes_came_ = !bytes_came_;
    if (!bytes_came_) return kBytesToCome;
  }
  into = into.first(std::min(into.size(), read_limit_));
  std::size_t served = 0;
  if (offset < blank_lines_) {
    served = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), blank_lines_ - offset));
    std::memset(into.data(), '\n', served);
    offset += served;
  }
  if (served == into.size()) return static_cast<std::ptrdiff_t>(served);
  // The empty lines are used up here, so this cannot wrap: with 3 of them, 8 bytes asked at offset
  // 1 give 2 line feeds, then page bytes from 0.
  const std::uint64_t in_page = offset - blank_lines_;
  if (in_page < bytes_.size()) {
    const auto copied =
        static_cast<std::size_t>(std::min<std::uint64_t>(into.size() - served, bytes_.size() - in_page));
    std::memcpy(into.data() + served, bytes_.data() + in_page, copied);
    served += copied;
  }
  return static_cast<std::ptrdiff_t>(served);
}

}  // namespace quillet::fuzz
