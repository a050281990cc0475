#include "conversion/png/idat_stream.h"

#include <algorithm>

#include "conversion/png/adler32.h"
#include "conversion/png/png_chunks.h"

namespace quillet {

namespace {

// The zlib frame's first two bytes: deflate with a window of 32 KB, made
// by the fastest method; the check bits make them a multiple of 31.
constexpr std::uint8_t kZlibHeader[] = {0x78, 0x01};

}  // namespace

IdatStream::IdatStream(ByteOutput& png) : png_(png) {}

bool IdatStream::Open() {
  // It holds what is left of a chunk and the blocks of one Put: reserved
  // for two chunks, it is seldom copied as it grows.
  deflater_.output().reserve(2 * kIdatChunkBytes);
  deflater_.output().assign(std::begin(kZlibHeader), std::end(kZlibHeader));
  return true;
}

bool IdatStream::Put(std::span<const std::uint8_t> bytes) {
  if (failed_) return false;
  deflater_.Put(bytes);
  adler_ = Adler32(adler_, bytes);
  return WriteChunks(false);
}

bool IdatStream::Close() {
  if (failed_) return false;
  deflater_.Finish();
  std::vector<std::uint8_t>& output = deflater_.output();
  for (int shift = 24; shift >= 0; shift -= 8) output.push_back(static_cast<std::uint8_t>(adler_ >> shift));
  return WriteChunks(true);
}

bool IdatStream::WriteChunks(bool all) {
  std::vector<std::uint8_t>& output = deflater_.output();
  std::size_t written = 0;
  while (!failed_ && (output.size() - written >= kIdatChunkBytes || (all && written < output.size()))) {
    const std::size_t now = std::min(kIdatChunkBytes, output.size() - written);
    failed_ = !WritePngChunk(png_, "IDAT", std::span(output).subspan(written, now));
    written += now;
  }
  output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(written));
  return !failed_;
}

}  // namespace quillet
