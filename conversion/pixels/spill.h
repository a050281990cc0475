// Where a conversion puts what memory should not hold until it is needed
// again: the chroma a Chroma420 row stores beyond its bound, or a PNG's
// bands of rows waiting to be encoded. A file beside the output
// (files/spill_file.h), or memory in tests.
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

class Spill {
 public:
  virtual ~Spill() = default;
  // Appends `bytes` and says where they start. False when they cannot be
  // kept.
  virtual bool Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) = 0;
  // Reads back exactly `into.size()` bytes from `offset`.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

}  // namespace quillet
