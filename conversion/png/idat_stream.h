// The filtered rows of a PNG, deflated as one zlib stream that is cut into
// IDAT chunks as it comes, so that the whole picture is never held
// deflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/pixels/byte_sink.h"
#include "conversion/png/run_deflater.h"

namespace quillet {

// Chunks of 128 KB: each costs 12 bytes of length, type and CRC, so
// smaller ones would add kilobytes to a screen's PNG.
inline constexpr std::size_t kIdatChunkBytes = 128 * 1024;

class IdatStream {
 public:
  // Throws std::bad_alloc when memory for a block is missing.
  explicit IdatStream(ByteOutput& png);

  // Each returns false once the output did not take a chunk. Open comes
  // first, Close last.
  bool Open();
  bool Put(std::span<const std::uint8_t> bytes);
  // Ends the stream and writes the chunks still held.
  bool Close();

 private:
  // Writes the whole chunks of what the deflater gave, or with `all`
  // everything it gave.
  bool WriteChunks(bool all);

  ByteOutput& png_;
  RunDeflater deflater_;
  std::uint32_t adler_ = 1;  // of the bytes before deflating, as zlib's frame ends
  bool failed_ = false;
};

}  // namespace quillet
