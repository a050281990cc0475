/*
 * Builds page texts and bitmap headers for tests, and runs a page text either through the
 * converter or through the model, so that the two results can be compared. ModePage and
 * StripesPage settle the format byte and the data, and leave the layout of the text to PageText.
 * The padded header is the unpadded one with its two size fields written over.
 */
#include "tests/support/capture_pages.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "tests/support/page_model.h"

namespace quillet::testing {

// The value of `mode` indexes the table, so the table must follow the order of ColourMode: index 3
// with `packed` gives 0x60 | 0x10 = 0x70.
std::uint8_t FormatByte(ColourMode mode, bool packed) {
  static constexpr std::uint8_t kModeBits[] = {0x00, 0x20, 0x40, 0x60, 0x80};
  return static_cast<std::uint8_t>(kModeBits[static_cast<int>(mode)] | (packed ? 0x10 : 0));
}

std::string PageText(std::uint32_t width, std::uint32_t height, std::uint8_t format, const Bytes& data,
                     const std::string& line_end) {
  std::string text;
  auto line = [&](unsigned value) { text += std::to_string(value) + line_end; };
  for (int i = 0; i < 4; ++i) line((width >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) line((height >> (8 * i)) & 0xFF);
  line(format);
  for (std::uint8_t value : data) line(value);
  return text;
}

Bytes BmpHeader(std::uint32_t width, std::uint32_t height) {
  Bytes header;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  // Kept to 32 bits, so a large product wraps, just as it does in the model's Unpadded header.
  const std::uint32_t image = width * height * 3;
  put(0x4D42, 2); put(image + 54, 4); put(0, 4); put(54, 4); put(40, 4); put(width, 4); put(height, 4);
  put(1, 2); put(24, 2); put(0, 4); put(image, 4);
  for (int field = 0; field < 4; ++field) put(0, 4);  // resolutions and colours
  return header;
}

Bytes StandardBmpHeader(std::uint32_t width, std::uint32_t rows) {
  Bytes header = BmpHeader(width, rows);
  // Counts padded rows, in 64 bits until the final cast: width 2 gives (6 + 3) / 4 * 4 = 8 bytes a
  // row.
  const auto image = static_cast<std::uint32_t>((std::uint64_t{width} * 3 + 3) / 4 * 4 * rows);
  for (int i = 0; i < 4; ++i) {
    header[2 + i] = static_cast<std::uint8_t>((image + 54) >> (8 * i));
    header[34 + i] = static_cast<std::uint8_t>(image >> (8 * i));
  }
  return header;
}

MemoryConversion ConvertInMemory(const std::string& text, const ReadOptions& options, BitmapLayout layout) {
  MemoryPage page(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  MemoryOutput output;
  PageOutcome outcome = ConvertPage(page, output, layout, options);
  return {outcome, std::move(output.written)};
}

std::optional<Bytes> ConvertWithModel(const std::string& text, BitmapLayout layout) {
  std::istringstream stream(text);
  return model::ConvertStream(stream, layout);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Bytes Ramp(std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37 + i / 251));
  return bytes;
}

std::string ModePage(std::uint32_t width, std::uint32_t height, ColourMode mode, const Bytes& data, bool packed) {
  return PageText(width, height, FormatByte(mode, packed), data);
}

std::string StripesPage(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
  Bytes data;
  // Two equal greys and a count of 255 make 2 + 255 = 257 pixels, hence the step. The last stripe
  // may run past `rows`: 300 x 2 = 600 pixels take three stripes, which hold 771.
  for (std::uint64_t pixels = 0; pixels < std::uint64_t{width} * rows; pixels += 257) {
    const auto grey = static_cast<std::uint8_t>(pixels / 257 * 7);
    data.insert(data.end(), {grey, grey, 255});
  }
  return PageText(width, height, FormatByte(ColourMode::Grey8, true), data);
}

}  // namespace quillet::testing
