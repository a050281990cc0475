// Grey pixels by byte shuffles, sixteen bytes of the sequence at a time,
// on processors that have them (SSSE3: all but the earliest x86-64 ones),
// and thirty-two at a time where they have AVX2. The table of
// grey_pixels.h is the same rules a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

// Whether this processor and build can use ShuffledGreyPixels.
bool ProcessorShufflesGreyPixels();

// How many bytes of the sequence ShuffledGreyPixels takes at once.
inline constexpr std::size_t kShuffledGreyBytes = 16;

// Writes the grey pixels of the first `count` bytes of `bytes` at `to`,
// each byte's 8 / kFieldBits fields highest first, three equal bytes a
// pixel, as GreyPixels<kFieldBits>::kTable gives them; `count` is a
// multiple of kShuffledGreyBytes. Writes nothing beyond those pixels.
// Defined for kFieldBits 8, 4 and 2.
template <unsigned kFieldBits>
void ShuffledGreyPixels(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to);

}  // namespace quillet
