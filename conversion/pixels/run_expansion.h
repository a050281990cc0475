// Turns the data section into the byte sequence the pixel writers take.
//
// A packed data section holds runs: two equal bytes in a row announce a
// run, and the byte after the pair counts further copies of that value
// (0 to 255). The byte after a count always starts afresh: it is never
// compared with the value before the count.
#pragma once

#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sequence.h"

namespace quillet {

enum class ExpansionState {
  Normal,  // the next byte is compared with the last one
  Count,   // the next byte is a repeat count
  Fresh,   // the next byte starts afresh; the first byte of a section too
};

// Where an expansion stands between two pieces of the data section.
struct RunExpansion {
  ExpansionState state = ExpansionState::Fresh;
  std::uint8_t last = 0;
};

// How tokens (a stretch up to a pair, then its count) are taken: 64 bytes
// at a time where the processor allows it, or one by one, as tests compare
// the two.
enum class RunTokens { AsTheProcessorAllows, OneAtATime };

// Appends the expansion of `buffer`, continuing from `expansion`. A pair at
// the very end without its count contributes just the two bytes.
void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence,
                RunTokens tokens = RunTokens::AsTheProcessorAllows);

// Appends `buffer` unchanged: the data section of an unpacked page.
void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence);

}  // namespace quillet
