// The values of a block of plain lines by byte shuffles, sixteen bytes at
// a time, on processors that have them (SSSE3: all but the earliest
// x86-64 ones); shuffled_values_by32.h takes thirty-two at a time with
// AVX2, and compressed_values.h the whole block at once where the
// processor can also compress the bytes of a register. The scalar reader
// is the same rules one line at a time.
#pragma once

#include <cstdint>

namespace quillet {

// Whether this processor and build can use ShuffledValues.
bool ProcessorShufflesValues();

// `base` points at 64 bytes of plain lines (digits and line ends only, no
// empty line); bit j of `ends` marks base[j] as the byte that ends a
// line's digits (its LF, or the CR of a CR LF). Appends each such line's
// value, the low 8 bits of its last three digits read as decimal, to
// `out`, and returns the new end. The three bytes before `base` must be
// readable, and 8 bytes of room beyond the values written.
std::uint8_t* ShuffledValues(const std::uint8_t* base, std::uint64_t ends, std::uint8_t* out);

}  // namespace quillet
