// The rows of a PNG before they are deflated: each is turned into the
// differences from its neighbours that leave the least to store. A PNG
// names, per row, which of five such filters it used; deflate then finds
// runs in the differences that it would not find in the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillet {

// The filters, by the number a PNG row starts with.
enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

class PngRowFilter {
 public:
  // For rows of `row_bytes` pixel bytes, three a pixel. Throws
  // std::bad_alloc when the memory for a few rows is missing.
  explicit PngRowFilter(std::size_t row_bytes);

  // Filters the next row down, given blue, green, red as a bitmap holds
  // it. Returns the row as a PNG stores it: the filter's number, then the
  // red, green, blue differences. Each call reuses the memory of the last.
  //
  // The filter chosen is the one whose differences, each read as a signed
  // byte, have the least sum of magnitudes: small differences make for
  // short codes and long runs. On a tie the lower number wins.
  std::span<const std::uint8_t> Filter(std::span<const std::uint8_t> bgr_row);

 private:
  std::uint8_t* Candidate(PngFilter filter);

  std::size_t row_bytes_;
  // The row above and this row, red-green-blue, each after a pixel of
  // zeros: the filters read the pixel to the left of every pixel, and the
  // one left of the first is zero.
  std::vector<std::uint8_t> prior_;
  std::vector<std::uint8_t> current_;
  // The four filtered candidates other than None, each after its byte.
  std::vector<std::uint8_t> candidates_;
};

}  // namespace quillet
