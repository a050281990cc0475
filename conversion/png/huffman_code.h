// The prefix codes that deflate writes each block's symbols with: the
// shortest code for each symbol's count, no longer than a block's header
// can describe, in the canonical order that lets the header give only
// each code's length.
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

// Code lengths for `counts`: none for a symbol that does not occur, and
// none above `longest` bits. A code of a single symbol gets one bit, so
// that the reader still finds a whole bit to read.
void HuffmanLengths(std::span<const std::uint32_t> counts, unsigned longest, std::span<std::uint8_t> lengths);

// The canonical codes of `lengths`, bit-reversed, as deflate sends them
// lowest bit first.
void CanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace quillet
