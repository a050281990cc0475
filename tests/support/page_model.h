// A straightforward implementation of the capture page rules: the page is
// read line by line through a standard stream with std::getline, its
// values, their expansion and the bitmap are held whole in memory, and
// every writer keeps its row counters exactly as the rules state them. It is the
// yardstick of the benchmarks and the model that the tests compare the
// converter with, so it favours plainness over speed.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

#include "conversion/bmp/bitmap_layout.h"

namespace quillet::model {

// The bitmap's bytes for the page read from `page`, or nothing when the
// page is no capture page (a line of more than three characters, or fewer
// than nine values), or, for a standard bitmap, when it has no picture a
// bitmap may show (no width or height, no whole pixel, more than a million
// pixels wide or tall, or a file beyond what its header can state).
std::optional<std::vector<std::uint8_t>> ConvertStream(std::istream& page,
                                                       BitmapLayout layout = BitmapLayout::Standard);

}  // namespace quillet::model
