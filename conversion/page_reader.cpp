#include "conversion/page_reader.h"

#include <algorithm>
#include <array>
#include <bit>

#include "conversion/line_blocks.h"

namespace quillet {

namespace {

bool IsCSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// atoi over the line's characters; a NUL ends the text as it would in C.
std::uint8_t ValueOfAnyLine(const std::uint8_t* line, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsCSpace(line[i])) ++i;
  bool negative = false;
  if (i < length && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  unsigned value = 0;
  while (i < length && IsDigit(line[i])) value = value * 10 + (line[i++] - '0');
  return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

// Most lines are one to three plain digits ending right at their line
// feed: check and convert them in one 32-bit word, the word of the four
// bytes before the line feed. Returns false for any other line.
inline bool DigitsBeforeFeed(const std::uint8_t* feed, std::size_t length, std::uint8_t& value) {
  const std::uint32_t word = feed[-4] | feed[-3] << 8 | feed[-2] << 16 | static_cast<std::uint32_t>(feed[-1]) << 24;
  const std::uint32_t keep = 0xFFFFFFFFu << ((8 * (4 - length)) & 31);
  const std::uint32_t digits = (word & keep) - (0x30303030u & keep);
  // A byte outside 0..9 shows its high bit in digits or in digits + 0x76.
  if (length - 1 >= 3 || (((digits + 0x76767676u) | digits) & 0x80808080u & keep) != 0) return false;
  value = static_cast<std::uint8_t>(((digits >> 8) & 0xFF) * 100 + ((digits >> 16) & 0xFF) * 10 + (digits >> 24));
  return true;
}

// Any other line: its characters exclude a CR right before the line feed.
// Returns false for an empty line, which is no value.
inline bool ValueBeforeFeed(const std::uint8_t* line, const std::uint8_t* feed, std::uint8_t& value) {
  const std::uint8_t* end = feed;
  if (end > line && end[-1] == '\r') --end;
  if (end == line) return false;
  value = ValueOfAnyLine(line, std::min<std::size_t>(static_cast<std::size_t>(end - line), 3));
  return true;
}

// Calls on_value(byte) for every value in page order until it returns
// false. Returns false when the page could not be read.
template <typename OnValue>
bool ForEachValue(PageSource& source, OnValue&& on_value) {
  PageChunks chunks(source);
  PagePiece piece;
  // Relative to the current piece: a line may have started in the last one.
  std::ptrdiff_t line_start = 0;
  while (chunks.Next(piece)) {
    const std::uint8_t* text = piece.data;
    for (std::size_t block = 0; block < piece.size; block += kBlockBytes) {
      std::uint64_t feeds = LineFeeds(text + block) & BlockValidBits(piece.size - block);
      while (feeds != 0) {
        const auto feed = static_cast<std::ptrdiff_t>(block + static_cast<std::size_t>(std::countr_zero(feeds)));
        feeds &= feeds - 1;
        std::uint8_t value;
        const bool is_value = DigitsBeforeFeed(text + feed, static_cast<std::size_t>(feed - line_start), value) ||
                              ValueBeforeFeed(text + line_start, text + feed, value);
        line_start = feed + 1;
        if (is_value && !on_value(value)) return true;
      }
    }
    // Only a page that changed since it was counted has longer lines; keep
    // within the bytes the last piece left readable.
    line_start = std::max<std::ptrdiff_t>(line_start - static_cast<std::ptrdiff_t>(piece.size),
                                          -static_cast<std::ptrdiff_t>(PageChunks::kMargin));
  }
  return !chunks.failed();
}

}  // namespace

ValueCount CountValues(PageSource& source) {
  ValueCount count;
  std::uint64_t lines_before = 0;
  // The previous block's characters and CR LF marks, for lines that cross
  // a block boundary.
  std::uint64_t previous_chars = 0;
  std::uint64_t previous_crlf = 0;
  PageChunks chunks(source);
  PagePiece piece;
  while (chunks.Next(piece)) {
    const std::uint8_t* text = piece.data;
    for (std::size_t block = 0; block < piece.size; block += kBlockBytes) {
      const std::uint64_t valid = BlockValidBits(piece.size - block);
      const BlockMarks marks = ScanBlock(text + block);
      const std::uint64_t feeds = marks.line_feeds & valid;
      const bool feed_follows = piece.size + piece.ahead - block > kBlockBytes && text[block + kBlockBytes] == '\n';
      const std::uint64_t crlf =
          marks.carriage_returns & valid & ((feeds >> 1) | (static_cast<std::uint64_t>(feed_follows) << 63));
      // Characters of lines: every byte but line feeds and the CR of a CR LF.
      const std::uint64_t chars = valid & ~feeds & ~crlf;
      const std::uint64_t chars_1 = (chars << 1) | (previous_chars >> 63);
      const std::uint64_t chars_2 = (chars << 2) | (previous_chars >> 62);
      const std::uint64_t chars_3 = (chars << 3) | (previous_chars >> 61);
      const std::uint64_t overlong = chars & chars_1 & chars_2 & chars_3;
      if (overlong != 0) {
        std::uint64_t before = (1ull << std::countr_zero(overlong)) - 1;
        count.overlong_line = lines_before + CountBits(feeds & before) + 1;
        return count;
      }
      // A line feed ends a value when a character stands before it, or a CR
      // with a character before that.
      const std::uint64_t crlf_1 = (crlf << 1) | (previous_crlf >> 63);
      count.values += CountBits(feeds & (chars_1 | (crlf_1 & chars_2)));
      lines_before += CountBits(feeds);
      previous_chars = chars;
      previous_crlf = crlf;
    }
  }
  count.unreadable = chunks.failed();
  return count;
}

PageHeader ReadPageHeader(PageSource& page) {
  std::array<std::uint8_t, kHeaderValues> values{};
  std::size_t taken = 0;
  ForEachValue(page, [&](std::uint8_t value) {
    values[taken++] = value;
    return taken < values.size();
  });
  auto little_endian = [&](std::size_t first) {
    return static_cast<std::uint32_t>(values[first]) | static_cast<std::uint32_t>(values[first + 1]) << 8 |
           static_cast<std::uint32_t>(values[first + 2]) << 16 |
           static_cast<std::uint32_t>(values[first + 3]) << 24;
  };
  const std::uint8_t format = values[8];
  PageHeader header;
  header.width = little_endian(0);
  header.height = little_endian(4);
  switch (format & 0xE0) {
    case 0x20: header.mode = ColourMode::Chroma420; break;
    case 0x40: header.mode = ColourMode::Grey8; break;
    case 0x60: header.mode = ColourMode::Grey4; break;
    case 0x80: header.mode = ColourMode::Grey2; break;
    default: header.mode = ColourMode::Direct; break;
  }
  header.packed = (format & 0x10) != 0;
  return header;
}

bool ReadDataSection(PageSource& page, std::uint64_t count, DataSectionSink& sink) {
  if (count <= kHeaderValues) return true;
  std::array<std::uint8_t, 64 * 1024> piece;
  std::size_t filled = 0;
  std::uint64_t position = 0;
  const bool read = ForEachValue(page, [&](std::uint8_t value) {
    if (++position <= kHeaderValues) return true;
    piece[filled++] = value;
    if (filled == piece.size()) {
      sink.Take(piece);
      filled = 0;
    }
    return position < count;
  });
  if (filled != 0) sink.Take(std::span(piece.data(), filled));
  return read;
}

}  // namespace quillet
