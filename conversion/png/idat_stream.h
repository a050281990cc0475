// The filtered rows of a PNG, deflated as one zlib stream that is cut into
// IDAT chunks as it comes, so that the whole picture is never held
// deflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zlib.h>

#include "conversion/pixels/byte_sink.h"

namespace quillet {

// Chunks of 128 KB: each costs 12 bytes of length, type and CRC, so
// smaller ones would add kilobytes to a screen's PNG.
inline constexpr std::size_t kIdatChunkBytes = 128 * 1024;

class IdatStream {
 public:
  // Throws std::bad_alloc when the memory for a chunk is missing.
  explicit IdatStream(ByteOutput& png);
  ~IdatStream();
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  // Each returns false once anything failed: zlib had no memory, or the
  // output did not take a chunk. Open comes first, Close last.
  bool Open();
  bool Put(std::span<const std::uint8_t> bytes);
  // Ends the stream and writes the chunks still held.
  bool Close();

 private:
  bool Deflate(int flush);
  bool WriteChunk();

  ByteOutput& png_;
  std::vector<std::uint8_t> chunk_;
  z_stream stream_{};
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace quillet
