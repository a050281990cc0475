#include "conversion/png/idat_stream.h"

#include <algorithm>

#include "conversion/png/png_chunks.h"

namespace quillet {

namespace {

// Filtered rows are mostly runs of one difference, and a run of the byte
// just before is all that Z_RLE looks for: it deflates a screen about as
// small as the default strategy at a quarter of the time. The level does
// not change what Z_RLE does.
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 9;

}  // namespace

IdatStream::IdatStream(ByteOutput& png) : png_(png), chunk_(kIdatChunkBytes) {}

IdatStream::~IdatStream() {
  if (open_) deflateEnd(&stream_);
}

bool IdatStream::Open() {
  open_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_RLE) == Z_OK;
  failed_ = !open_;
  stream_.next_out = chunk_.data();
  stream_.avail_out = static_cast<uInt>(chunk_.size());
  return open_;
}

bool IdatStream::Put(std::span<const std::uint8_t> bytes) {
  // zlib counts in uInt: longer input goes in pieces.
  while (!bytes.empty() && !failed_) {
    const std::size_t now = std::min<std::size_t>(bytes.size(), 1u << 30);
    stream_.next_in = const_cast<Bytef*>(bytes.data());
    stream_.avail_in = static_cast<uInt>(now);
    Deflate(Z_NO_FLUSH);
    bytes = bytes.subspan(now);
  }
  return !failed_;
}

bool IdatStream::Close() {
  if (failed_) return false;
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  return Deflate(Z_FINISH) && (stream_.avail_out == chunk_.size() || WriteChunk());
}

// Deflates all the input given, writing each chunk as it fills; with
// Z_FINISH, until the stream has ended. zlib can always make progress
// here, so any answer but Z_OK or Z_STREAM_END is a failure.
bool IdatStream::Deflate(int flush) {
  for (;;) {
    const int result = deflate(&stream_, flush);
    const bool ended = result == Z_STREAM_END;
    if (result != Z_OK && !ended) {
      failed_ = true;
      return false;
    }
    if (stream_.avail_out == 0 && !WriteChunk()) return false;
    if (ended || (flush == Z_NO_FLUSH && stream_.avail_in == 0)) return true;
  }
}

bool IdatStream::WriteChunk() {
  const std::size_t filled = chunk_.size() - stream_.avail_out;
  failed_ = !WritePngChunk(png_, "IDAT", std::span(chunk_).first(filled));
  stream_.next_out = chunk_.data();
  stream_.avail_out = static_cast<uInt>(chunk_.size());
  return !failed_;
}

}  // namespace quillet
