// Pages and bitmaps of hundreds of megabytes, written and checked in
// blocks so that the test itself stays small in memory.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/capture_pages.h"

namespace quillet::testing {

// Writes `head`, then `unit` `repeats` times.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& unit, std::uint64_t repeats);

// True when the file at `path` is exactly `head` followed by `unit`
// `repeats` times.
bool IsRepeated(const std::string& path, const Bytes& head, const Bytes& unit, std::uint64_t repeats);

}  // namespace quillet::testing
