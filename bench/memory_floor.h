// The floor of converting a page in memory: its text read once, every byte
// touched, and a bitmap's bytes written once. A converter must do at least
// this much moving of memory, whatever it computes in between.
#pragma once

#include <cstdint>
#include <span>

namespace quillet::bench {

// Adds up every byte of `page` and fills `bitmap` with a byte of the sum,
// so that neither pass can be left out. Returns the sum.
std::uint64_t ReadOnceWriteOnce(std::span<const std::uint8_t> page, std::span<std::uint8_t> bitmap);

// The size of the standard bitmap of a width x height picture: a 54-byte
// header and rows of three bytes a pixel padded to four bytes.
std::uint64_t BitmapBytes(std::uint32_t width, std::uint32_t height);

}  // namespace quillet::bench
