// Where a PNG's picture puts the bands of rows that memory should not
// hold until they are encoded: a file beside the PNG (files/spill_file.h),
// or memory in tests.
#pragma once

#include <cstdint>
#include <span>

namespace quillet {

class BandSpill {
 public:
  virtual ~BandSpill() = default;
  // Appends `bytes` and says where they start. False when they cannot be
  // kept.
  virtual bool Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) = 0;
  // Reads back exactly `into.size()` bytes from `offset`.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

}  // namespace quillet
