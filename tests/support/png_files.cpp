/*
 * Runs pngcheck on a file, cuts a PNG's bytes into chunks and inflates the joined IDAT data. The
 * list that ReadPngChunks returns is what InflateIdat takes.
 */
#include "tests/support/png_files.h"

#include <algorithm>
#include <unistd.h>
#include <zlib.h>

#include "tests/support/child_process.h"

namespace quillet::testing {

int PngcheckStatus(const std::string& path) {
  const ChildRun run = RunInChild([&](std::string&) {
    execlp("pngcheck", "pngcheck", "-q", path.c_str(), static_cast<char*>(nullptr));
    return 127;  // no pngcheck: scripts/install-deps installs it
  });
  // A run not marked as exited gives -1, which no exit status can equal.
  return run.exited ? run.exit_code : -1;
}

namespace {

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

std::optional<std::vector<PngChunk>> ReadPngChunks(const Bytes& png) {
  const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < signature.size() || !std::equal(signature.begin(), signature.end(), png.begin())) return {};
  std::vector<PngChunk> chunks;
  for (std::size_t at = signature.size(); at < png.size();) {
    // Length, type and checksum take 4 bytes each, so no chunk is shorter than 12. Checking this
    // first keeps the subtraction below from wrapping around.
    if (png.size() - at < 12) return {};
    const std::size_t length = BigEndian32(&png[at]);
    if (png.size() - at - 12 < length) return {};
    const std::uint8_t* type = &png[at + 4];
    const std::uint8_t* data = type + 4;
    // The checksum covers the type and the data, but not the length field before them.
    const auto crc = static_cast<std::uint32_t>(crc32(0, type, static_cast<uInt>(4 + length)));
    chunks.push_back({std::string(type, type + 4), Bytes(data, data + length), crc == BigEndian32(data + length)});
    at += 12 + length;
  }
  return chunks;
}

std::optional<Bytes> InflateIdat(const std::vector<PngChunk>& chunks, std::size_t size) {
  Bytes deflated;
  for (const PngChunk& chunk : chunks) {
    if (chunk.type == "IDAT") deflated.insert(deflated.end(), chunk.data.begin(), chunk.data.end());
  }
  // One byte more than expected shows a stream that inflates to too much.
  Bytes inflated(size + 1);
  // Holds the room in the buffer before the call and the number of bytes written after it. A
  // stream of size + 1 bytes fits and fails the comparison; a longer one makes zlib report an
  // error.
  uLongf inflated_size = static_cast<uLongf>(inflated.size());
  if (uncompress(inflated.data(), &inflated_size, deflated.data(), static_cast<uLong>(deflated.size())) != Z_OK ||
      inflated_size != size) {
    return {};
  }
  inflated.resize(size);
  return inflated;
}

}  // namespace quillet::testing
