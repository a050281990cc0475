/*
 * Builds the input texts of the benchmarks from formulas and seeded generators, so the same
 * arguments give the same text on every run. A picture starts as raw data bytes, bottom row first,
 * which PageOf may pack and then writes as decimal lines behind a nine-line header. PpmOf writes
 * the same unpacked bytes from the top row down instead. A page and its PPM come from separate
 * calls that agree because the generator is seeded afresh in each. The two stress pages skip this
 * path and append their lines directly.
 */
#include "bench/page_maker.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quillet::bench {

namespace {

// A screen-like byte at (x, y): flat panels, a gradient sky and a noisy
// ground, so that packed pages hold both long runs and short ones.
std::uint8_t ScreenByte(std::uint32_t x, std::uint32_t y, std::uint32_t channel, std::mt19937& noise) {
  if (y % 270 < 40) return static_cast<std::uint8_t>(30 + channel * 20);
  if (y < 500) return static_cast<std::uint8_t>((x / 8 + y / 4 + channel * 50) & 0xFF);
  // Only this branch draws from the generator, so changing the row bounds above or the order of
  // calls changes every noisy byte that follows.
  return static_cast<std::uint8_t>((x * 3 + y + channel * 70 + noise() % 24) & 0xFF);
}

// A photograph-like byte: slow waves of light and colour, and grain of a
// few levels either way.
std::uint8_t PhotographByte(std::uint32_t x, std::uint32_t y, std::uint32_t channel, std::mt19937& grain) {
  const double light = 120 + 60 * std::sin(x / 97.0 + y / 151.0) + 35 * std::cos(x / 53.0 - y / 83.0);
  const double tint = 25 * std::sin(x / 211.0 + channel * 2.1) * std::cos(y / 173.0 - channel);
  const int noise = static_cast<int>(grain() % 5) - 2;
  // The waves and grain can reach about -2 at the darkest, which would wrap to a bright 254
  // without the clamp.
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(light + tint) + noise, 0, 255));
}

std::vector<std::uint8_t> PhotographData(std::uint32_t width, std::uint32_t height) {
  std::mt19937 grain(4032);
  std::vector<std::uint8_t> data;
  data.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint32_t channel = 0; channel < 3; ++channel) data.push_back(PhotographByte(x, y, channel, grain));
    }
  }
  return data;
}

void AddLine(std::string& text, unsigned value, bool crlf = false) {
  text += std::to_string(value);
  text += crlf ? "\r\n" : "\n";
}

}  // namespace

std::vector<std::uint8_t> PictureData(ColourMode mode, std::uint32_t width, std::uint32_t height) {
  std::mt19937 noise(1080);
  std::vector<std::uint8_t> data;
  for (std::uint32_t y = 0; y < height; ++y) {
    switch (mode) {
      case ColourMode::Direct:
        for (std::uint32_t x = 0; x < width; ++x) {
          for (std::uint32_t channel = 0; channel < 3; ++channel) data.push_back(ScreenByte(x, y, channel, noise));
        }
        break;
      case ColourMode::Chroma420:
        for (std::uint32_t x = 0; x < width; ++x) {
          data.push_back(ScreenByte(x, y, 0, noise));
          // Only even columns of even rows carry the two extra bytes: a 4 x 2 picture takes 8
          // bytes for its first row and 4 for its second.
          if (y % 2 == 0 && x % 2 == 0) {
            data.push_back(ScreenByte(x, y, 1, noise));
            data.push_back(ScreenByte(x, y, 2, noise));
          }
        }
        break;
      case ColourMode::Grey8:
        for (std::uint32_t x = 0; x < width; ++x) data.push_back(ScreenByte(x, y, 0, noise));
        break;
      case ColourMode::Grey4:
        for (std::uint32_t x = 0; x < width; x += 2) data.push_back(ScreenByte(x, y, 0, noise));
        break;
      case ColourMode::Grey2:
        // Every row starts on a new byte, so a width that is no multiple of four rounds up: 1366
        // pixels take 342 bytes.
        for (std::uint32_t x = 0; x < width; x += 4) data.push_back(ScreenByte(x, y, 0, noise));
        break;
    }
  }
  return data;
}

// Writes a run as its value twice and then the count of further repeats. The count is one byte, so
// a run stops at 257: 600 equal bytes become three triples with counts 255, 255 and 84.
std::vector<std::uint8_t> PackRuns(const std::vector<std::uint8_t>& sequence) {
  std::vector<std::uint8_t> packed;
  std::size_t i = 0;
  while (i < sequence.size()) {
    const std::uint8_t value = sequence[i];
    std::size_t run = 1;
    while (i + run < sequence.size() && run < 257 && sequence[i + run] == value) ++run;
    // A pair needs its count too, so 7 7 grows to 7 7 0; without the zero, the next value would
    // stand where the count belongs.
    if (run >= 2) {
      packed.insert(packed.end(), {value, value, static_cast<std::uint8_t>(run - 2)});
    } else {
      packed.push_back(value);
    }
    i += run;
  }
  return packed;
}

namespace {

std::string PageOf(std::vector<std::uint8_t> data, ColourMode mode, bool packed, std::uint32_t width,
                   std::uint32_t height, bool crlf) {
  if (packed) data = PackRuns(data);
  static constexpr unsigned kModeBits[] = {0x00, 0x20, 0x40, 0x60, 0x80};
  std::string text;
  // A value takes at most five characters, three digits and CR LF.
  text.reserve(data.size() * 5 + 64);
  // Sizes go out lowest byte first: 1920 becomes 128, 7, 0, 0.
  for (int i = 0; i < 4; ++i) AddLine(text, (width >> (8 * i)) & 0xFF, crlf);
  for (int i = 0; i < 4; ++i) AddLine(text, (height >> (8 * i)) & 0xFF, crlf);
  AddLine(text, kModeBits[static_cast<int>(mode)] | (packed ? 0x10 : 0), crlf);
  for (std::uint8_t value : data) AddLine(text, value, crlf);
  return text;
}

// Expects three unpacked bytes for each pixel, as Direct data has, since it finds rows by
// multiplication.
std::string PpmOf(const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height) {
  std::string text = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  text.reserve(data.size() * 4 + text.size());
  const std::size_t row_bytes = std::size_t{width} * 3;
  // The page's first row is the bitmap's bottom one, and its pixels are
  // blue, green, red.
  for (std::size_t row = height; row-- > 0;) {
    const std::uint8_t* pixels = data.data() + row * row_bytes;
    for (std::size_t pixel = 0; pixel < row_bytes; pixel += 3) {
      for (std::size_t channel : {2, 1, 0}) AddLine(text, pixels[pixel + channel]);
    }
  }
  return text;
}

}  // namespace

std::string CapturePage(ColourMode mode, bool packed, std::uint32_t width, std::uint32_t height, bool crlf) {
  return PageOf(PictureData(mode, width, height), mode, packed, width, height, crlf);
}

std::string PlainPpm(std::uint32_t width, std::uint32_t height) {
  return PpmOf(PictureData(ColourMode::Direct, width, height), width, height);
}

std::string PhotographPage(std::uint32_t width, std::uint32_t height) {
  return PageOf(PhotographData(width, height), ColourMode::Direct, false, width, height, false);
}

std::string PhotographPpm(std::uint32_t width, std::uint32_t height) {
  return PpmOf(PhotographData(width, height), width, height);
}

std::string RunBombPage(std::size_t triples) {
  std::string text = "0\n8\n0\n0\n0\n8\n0\n0\n144\n";  // 2048 x 2048, Grey2, packed
  text.reserve(text.size() + triples * 8);
  // 4081 triples already fill the 1048576 bytes this picture needs; more run past its end.
  for (std::size_t i = 0; i < triples; ++i) text += "0\n0\n255\n";
  return text;
}

std::string EndlessChromaRowPage(std::size_t values) {
  std::string text = "255\n255\n255\n255\n2\n0\n0\n0\n32\n";  // 4294967295 x 2, Chroma420
  text.reserve(text.size() + values * 2);
  std::uint32_t state = 5;
  for (std::size_t i = 0; i < values; ++i) {
    state = state * 1664525u + 1013904223u;  // the same digits on every run
    // The low bits of such a generator repeat after short periods, so the digit comes from the
    // upper half.
    text += static_cast<char>('0' + (state >> 16) % 10);
    text += '\n';
  }
  return text;
}

}  // namespace quillet::bench
