/*
 * Converts a page in plain stages, each finished before the next: lines become byte values, the
 * first nine give width, height and format, the rest are unpacked if bit 4 is set, and a writer
 * chosen by the format's top three bits makes pixel bytes of them. Unpadded output is a header
 * with those bytes behind it, while Standard lays them out in rows anew. With width 0 the writers
 * put out one byte per value, which only Unpadded output shows.
 */
#include "tests/support/page_model.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace quillet::model {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every value of the page, or nothing when a line is too long.
std::optional<Bytes> ReadValues(std::istream& page) {
  Bytes values;
  std::string line;
  while (std::getline(page, line)) {
    // getline reaches the end of the stream only when no newline ended the line. Such a last line
    // adds no value, yet still counts for the length check.
    bool terminated = !page.eof();
    const std::size_t eof_mark = line.find('\x1A');
    if (eof_mark != std::string::npos) {
      line.resize(eof_mark);
      terminated = false;
    }
    if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 3) return std::nullopt;
    // The cast keeps the low eight bits, so 300 becomes 44. Text that is no number becomes 0,
    // while an empty line adds nothing.
    if (terminated && !line.empty()) values.push_back(static_cast<std::uint8_t>(std::atoi(line.c_str())));
    if (eof_mark != std::string::npos) break;
  }
  return values;
}

std::uint32_t LittleEndian(const Bytes& values, std::size_t first) {
  return values[first] | values[first + 1] << 8 | values[first + 2] << 16 |
         static_cast<std::uint32_t>(values[first + 3]) << 24;
}

// Two equal bytes announce a count of further copies: 5 5 3 7 becomes five 5s and a 7. A count of
// 0 adds none, and data ending after the pair leaves just the pair.
Bytes Expand(const Bytes& data) {
  Bytes sequence;
  if (data.empty()) return sequence;
  sequence.push_back(data[0]);
  std::uint8_t last = data[0];
  enum { Normal, Count, Fresh } state = Normal;
  for (std::size_t i = 1; i < data.size(); ++i) {
    const std::uint8_t b = data[i];
    if (state == Normal) {
      sequence.push_back(b);
      if (b == last) state = Count; else last = b;
    } else if (state == Count) {
      sequence.insert(sequence.end(), b, last);
      // The byte after a count is not compared with `last`. In 5 5 0 5 5 2 the third 5 would
      // otherwise complete a pair, and the fourth would be taken for a count.
      state = Fresh;
    } else {
      sequence.push_back(b);
      last = b;
      state = Normal;
    }
  }
  return sequence;
}

void PutHeader(Bytes& out, std::uint32_t width, std::uint32_t height, std::uint32_t image) {
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(0x4D42, 2); put(image + 54, 4); put(0, 2); put(0, 2); put(54, 4); put(40, 4);
  put(width, 4); put(height, 4); put(1, 2); put(24, 2); put(0, 4); put(image, 4);
  put(0, 4); put(0, 4); put(0, 4); put(0, 4);
}

void PutGrey(Bytes& out, int level) { out.insert(out.end(), 3, static_cast<std::uint8_t>(level)); }

void WriteDirect(const Bytes& sequence, Bytes& out, bool grey, std::uint32_t width) {
  std::uint64_t p = 1;
  for (std::uint8_t b : sequence) {
    out.push_back(b);
    if (grey && p <= width) { out.push_back(b); out.push_back(b); }
    if (++p > width) p = 1;
  }
}

void WriteGrey4(const Bytes& sequence, Bytes& out, std::uint32_t width) {
  std::uint64_t p = 1;
  for (std::uint8_t b : sequence) {
    if (p > width) {
      out.push_back(b);
      if (++p > width) p = 1;
    } else {
      // 0xA7 gives the levels 160 and 112. Both pixels go out even at the end of an odd row: at
      // width 3 two values make four pixels, and Standard lays the fourth at the start of the next
      // row.
      PutGrey(out, b & 0xF0);
      PutGrey(out, (b & 0x0F) * 16);
      p += 2;
      if (p > width) p = 1;
    }
  }
}

void WriteGrey2(const Bytes& sequence, Bytes& out, std::uint32_t width) {
  std::uint64_t p = 1;
  for (std::uint8_t b : sequence) {
    if (p > width) {
      out.push_back(b);
      if (++p > width) p = 1;
      continue;
    }
    for (int shift = 6; shift >= 0; shift -= 2) {
      PutGrey(out, ((b >> shift) & 3) * 64);
      // The rest of the value is dropped at a row's end, so a row starts on a new value: width 5
      // takes two values, the second for one pixel.
      if (++p > width) { p = 1; break; }
    }
  }
}

std::uint8_t Clamp(double value) {
  int truncated = static_cast<int>(value);
  return static_cast<std::uint8_t>(truncated > 255 ? 255 : truncated < 0 ? 0 : truncated);
}

void PutChroma(Bytes& out, int y, int u, int v) {
  double Y = y, U = u, V = v;
  out.push_back(Clamp(Y + 1.402 * (V - 128)));
  out.push_back(Clamp((Y - 0.344136 * (U - 128)) - 0.714136 * (V - 128)));
  out.push_back(Clamp(Y + 1.772 * (U - 128)));
}

// A 2 x 2 block shares one u and v, which arrive with its top left pixel: two rows of width 2 take
// six values, y u v y and then y y. `store` keeps the pairs for the odd row below, so a lookup
// finds the one its block brought.
void WriteChroma420(const Bytes& sequence, Bytes& out, std::uint32_t width) {
  std::map<std::uint32_t, std::pair<int, int>> store;
  std::uint64_t column = 0, row = 0;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (column >= width) {
      out.push_back(sequence[i]);
    } else if (row % 2 == 0 && column % 2 == 0) {
      if (i + 2 >= sequence.size()) break;  // an incomplete last group writes nothing
      store[column / 2] = {sequence[i + 1], sequence[i + 2]};
      PutChroma(out, sequence[i], sequence[i + 1], sequence[i + 2]);
      i += 2;
    } else {
      auto [u, v] = store[column / 2];
      PutChroma(out, sequence[i], u, v);
    }
    if (++column >= width) { column = 0; ++row; }
  }
}

// The standard bitmap of the pixel bytes that the writers made: the whole
// pixels, at most width x height of them, in rows of `width` from the
// bottom up, the last row completed in black, each row padded with zeros
// to a multiple of four bytes.
std::optional<Bytes> Standard(const Bytes& pixels, std::uint32_t width, std::uint32_t height) {
  constexpr std::uint64_t kLargestSide = 1'000'000;
  if (width == 0 || height == 0 || width > kLargestSide) return std::nullopt;
  const std::uint64_t count = std::min<std::uint64_t>(pixels.size() / 3, std::uint64_t{width} * height);
  // Rows follow the pixels present, not `height`: 10 pixels at width 4 make 3 rows, the last with
  // two black pixels.
  const std::uint64_t rows = (count + width - 1) / width;
  const std::uint64_t stride = (std::uint64_t{width} * 3 + 3) / 4 * 4;
  if (count == 0 || rows > kLargestSide || 54 + rows * stride > 0xFFFFFFFFu) return std::nullopt;
  Bytes out;
  PutHeader(out, width, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(rows * stride));
  for (std::uint64_t row = 0; row < rows; ++row) {
    for (std::uint64_t column = 0; column < width; ++column) {
      const std::uint64_t pixel = row * width + column;
      for (std::uint64_t byte = 0; byte < 3; ++byte) out.push_back(pixel < count ? pixels[pixel * 3 + byte] : 0);
    }
    out.insert(out.end(), stride - std::uint64_t{width} * 3, 0);
  }
  return out;
}

}  // namespace

std::optional<Bytes> ConvertStream(std::istream& page, BitmapLayout layout) {
  std::optional<Bytes> values = ReadValues(page);
  if (!values || values->size() < 9) return std::nullopt;
  const std::uint32_t width = LittleEndian(*values, 0);
  const std::uint32_t height = LittleEndian(*values, 4);
  const std::uint8_t format = (*values)[8];
  const Bytes data(values->begin() + 9, values->end());
  values.reset();
  const Bytes sequence = (format & 0x10) ? Expand(data) : data;

  Bytes out;
  // Only here does `out` start with a header; Standard takes its bytes for pixels from the first
  // one on and writes its own header.
  if (layout == BitmapLayout::Unpadded) PutHeader(out, width, height, width * height * 3);
  switch (format & 0xE0) {
    case 0x20: WriteChroma420(sequence, out, width); break;
    case 0x40: WriteDirect(sequence, out, true, width); break;
    case 0x60: WriteGrey4(sequence, out, width); break;
    case 0x80: WriteGrey2(sequence, out, width); break;
    default: WriteDirect(sequence, out, false, width); break;
  }
  if (layout == BitmapLayout::Unpadded) return out;
  return Standard(out, width, height);
}

}  // namespace quillet::model
