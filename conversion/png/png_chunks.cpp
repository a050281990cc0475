/*
 * Frames data as PNG chunks, the header and the closing chunk through the same writer as picture
 * data, with one helper for the numbers; the start has to be written first and the end last.
 */
#include "conversion/png/png_chunks.h"

#include <array>

#include "conversion/png/crc32.h"

namespace quillet {

namespace {

struct Field {
  std::uint32_t value;
  std::uint8_t bytes;
};

// A PNG's numbers are big-endian.
template <std::size_t kCount>
std::array<std::uint8_t, kCount> BigEndian(std::initializer_list<Field> fields) {
  std::array<std::uint8_t, kCount> bytes{};
  std::size_t at = 0;
  for (const Field& field : fields) {
    // Highest byte first: 1920 in four bytes comes out as 00 00 07 80. The widths of the fields
    // must not add up to more than kCount.
    for (unsigned byte = field.bytes; byte-- > 0;) bytes[at++] = static_cast<std::uint8_t>(field.value >> (8 * byte));
  }
  return bytes;
}

}  // namespace

bool WritePngChunk(ByteOutput& png, const char (&type)[5], std::span<const std::uint8_t> data) {
  if (data.size() > kPngChunkMaxData) return false;
  const auto* type_bytes = reinterpret_cast<const std::uint8_t*>(type);
  // The CRC runs on from the type into the data, so the two need not be joined; the 4 leaves out
  // the literal's closing zero.
  const std::uint32_t crc = Crc32(Crc32(0, {type_bytes, 4}), data);
  const auto length = BigEndian<4>({{static_cast<std::uint32_t>(data.size()), 4}});
  const auto check = BigEndian<4>({{crc, 4}});
  // The first refused part ends the chunk, with the parts before it already stored.
  return png.Store(length) && png.Store({type_bytes, 4}) && (data.empty() || png.Store(data)) && png.Store(check);
}

bool WritePngStart(ByteOutput& png, std::uint32_t width, std::uint32_t height) {
  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto header = BigEndian<13>({
      {width, 4},   //  0 width
      {height, 4},  //  4 height
      {8, 1},       //  8 bits per sample
      {2, 1},       //  9 colour type: red, green, blue
      {0, 1},       // 10 compression: deflate
      {0, 1},       // 11 filtering: a filter per row
      {0, 1},       // 12 interlace: none
  });
  return png.Store(kSignature) && WritePngChunk(png, "IHDR", header);
}

bool WritePngEnd(ByteOutput& png) { return WritePngChunk(png, "IEND", {}); }

}  // namespace quillet
