#include "conversion/page_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "conversion/line_blocks.h"
#include "conversion/little_endian.h"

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

// With the digits of a line in bytes 1 to 3 of a word (the ones in the top
// byte), one multiplication adds them up as hundreds, tens and ones in the
// top byte of the product, which holds exactly the low 8 bits of the value.
inline std::uint8_t LowByteOfDecimal(std::uint32_t digits) {
  return static_cast<std::uint8_t>((digits * 0x00640A01u) >> 24);
}

// Most lines are one to three plain digits: check and convert them in one
// 32-bit word, the word of the four bytes before the line's end. Returns
// false for any other line.
inline bool PlainDigits(const std::uint8_t* end, std::size_t length, std::uint8_t& value) {
  const std::uint32_t keep = 0xFFFFFFFFu << ((8 * (4 - length)) & 31);
  const std::uint32_t digits = (LoadLittleEndian32(end - 4) & keep) - (0x30303030u & keep);
  // A byte outside 0..9 shows its high bit in digits or in digits + 0x76.
  if (length - 1 >= 3 || (((digits + 0x76767676u) | digits) & 0x80808080u & keep) != 0) return false;
  value = LowByteOfDecimal(digits);
  return true;
}

// Any other line: its characters exclude a CR right before the line feed.
// An empty line is no value. Kept out of line, so that the loop over plain
// lines keeps its state in registers.
#if defined(_MSC_VER)
__declspec(noinline)
#else
__attribute__((noinline))
#endif
std::uint8_t* AppendOtherLine(const std::uint8_t* line, const std::uint8_t* feed, std::uint8_t* out) {
  const std::uint8_t* end = feed;
  if (end > line && end[-1] == '\r') --end;
  if (end == line) return out;
  *out = ValueOfAnyLine(line, std::min<std::size_t>(static_cast<std::size_t>(end - line), 3));
  return out + 1;
}

// Appends the values of the lines that end in one block (their line feeds
// are the bits of `feeds`) to `out`, and returns the new end.
inline std::uint8_t* BlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                 std::ptrdiff_t& line_start, std::uint8_t* out) {
  std::ptrdiff_t start = line_start;
  while (feeds != 0) {
    const auto feed = static_cast<std::ptrdiff_t>(block + static_cast<std::size_t>(std::countr_zero(feeds)));
    feeds &= feeds - 1;
    // A line ends before its line feed, and before a CR right before that.
    const std::ptrdiff_t end = feed - (feed > start && text[feed - 1] == '\r');
    std::uint8_t value;
    if (PlainDigits(text + end, static_cast<std::size_t>(end - start), value)) {
      *out++ = value;
    } else {
      out = AppendOtherLine(text + start, text + feed, out);
    }
    start = feed + 1;
  }
  line_start = start;
  return out;
}

// The same for a block of nothing but digits and line ends, without empty
// lines: the commonest block by far. The line ends are all LF, or all
// CR LF (kEndLength 2). The digits of a line are the low halves of the
// bytes before its line end.
template <std::ptrdiff_t kEndLength>
inline std::uint8_t* PlainBlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                      std::ptrdiff_t& line_start, std::uint8_t* out, bool shuffles) {
  if (shuffles) {
    // The next line starts after the block's last line feed.
    if (feeds != 0) line_start = static_cast<std::ptrdiff_t>(block + 64 - std::countl_zero(feeds));
    return ShuffledValues(text + block - (kEndLength - 1), feeds, out);
  }
  // By line length. Lines longer than three characters only appear when
  // the page changed since it was counted; any entry will do for them.
  static constexpr std::array<std::uint32_t, 64> kDigitsOfLength = [] {
    std::array<std::uint32_t, 64> masks{};
    masks.fill(0x0F0F0F00u);
    masks[0] = 0;
    masks[1] = 0x0F000000u;
    masks[2] = 0x0F0F0000u;
    return masks;
  }();
  const std::uint8_t* const base = text + block - (kEndLength - 1);
  const std::uint8_t* start = text + line_start;
  while (feeds != 0) {
    const std::uint8_t* end = base + static_cast<std::uint32_t>(std::countr_zero(feeds));
    feeds &= feeds - 1;
    const std::uint32_t digits = LoadLittleEndian32(end - 4) & kDigitsOfLength[static_cast<std::size_t>(end - start) & 63];
    *out++ = LowByteOfDecimal(digits);
    start = end + kEndLength;
  }
  line_start = start - text;
  return out;
}

enum class BlockKind { Other, PlainLf, PlainCrLf };

// Whether a block holds only plain lines of digits, and with which line
// ends. A line that began in the last block is plain only if that block
// was, and `line_starts_here` tells that the byte before the block ended a
// line.
inline BlockKind KindOfBlock(const std::uint8_t* block, std::uint64_t valid, std::uint64_t feeds,
                             bool line_starts_here, bool last_block_plain) {
  if (!line_starts_here && !last_block_plain) return BlockKind::Other;
  const std::uint64_t digits = DigitMask(block);
  const std::uint64_t starts = line_starts_here;
  if (((feeds | digits) & valid) == valid) {
    // A CR that the last block ended with belongs to a CR LF here.
    const bool crlf_across = (feeds & 1) != 0 && block[-1] == '\r';
    return (feeds & ((feeds << 1) | starts)) == 0 && !crlf_across ? BlockKind::PlainLf : BlockKind::Other;
  }
  const std::uint64_t returns = MatchMask(block, '\r') & valid;
  const std::uint64_t feed_next = (feeds >> 1) | (static_cast<std::uint64_t>(block[kBlockBytes] == '\n') << 63);
  const std::uint64_t return_before = (returns << 1) | (block[-1] == '\r');
  const bool crlf_only = (returns & ~feed_next) == 0 && (feeds & ~return_before) == 0;
  const bool no_empty_line = (returns & ((feeds << 1) | starts)) == 0;
  return ((feeds | digits | returns) & valid) == valid && crlf_only && no_empty_line ? BlockKind::PlainCrLf
                                                                                      : BlockKind::Other;
}

// Calls on_values(span) with the values of each piece of the page, in page
// order, until it returns false; it must return false once the page's first
// `wanted` values have been passed, for a piece ends early there. Returns
// false when the page could not be read.
template <typename OnValues>
bool ScanValues(PageSource& source, std::uint64_t wanted, OnValues&& on_values) {
  PageChunks chunks(source);
  // A value takes at least two bytes: its character and its line feed.
  std::vector<std::uint8_t>& values = source.value_buffer();
  values.resize(source.chunk_size() / 2 + kBlockBytes);
  PagePiece piece;
  // Relative to the current piece: a line may have started in the last one.
  std::ptrdiff_t line_start = 0;
  bool last_block_plain = false;
  std::uint64_t passed = 0;
  const bool shuffles = source.shuffles_values();
  while (chunks.Next(piece)) {
    std::uint8_t* end = values.data();
    // The nine values of the header mostly lie in the first block: the rest
    // of the chunk need not be read for them.
    const std::uint64_t still_wanted = wanted - passed;
    for (std::size_t block = 0; block < piece.size && static_cast<std::uint64_t>(end - values.data()) < still_wanted;
         block += kBlockBytes) {
      const std::uint64_t valid = BlockValidBits(piece.size - block);
      const std::uint64_t feeds = LineFeeds(piece.data + block) & valid;
      const bool line_starts_here = line_start == static_cast<std::ptrdiff_t>(block);
      const BlockKind kind = KindOfBlock(piece.data + block, valid, feeds, line_starts_here, last_block_plain);
      switch (kind) {
        case BlockKind::PlainLf: end = PlainBlockValues<1>(piece.data, block, feeds, line_start, end, shuffles); break;
        case BlockKind::PlainCrLf:
          end = PlainBlockValues<2>(piece.data, block, feeds, line_start, end, shuffles);
          break;
        case BlockKind::Other: end = BlockValues(piece.data, block, feeds, line_start, end); break;
      }
      last_block_plain = kind != BlockKind::Other;
    }
    if (!on_values(std::span<const std::uint8_t>(values.data(), end))) return true;
    passed += static_cast<std::uint64_t>(end - values.data());
    // Only a page that changed since it was counted has longer lines; keep
    // within the bytes the last piece left readable.
    line_start = std::max<std::ptrdiff_t>(line_start - static_cast<std::ptrdiff_t>(piece.size),
                                          -static_cast<std::ptrdiff_t>(PageChunks::kMargin));
  }
  return !chunks.failed();
}

}  // namespace

QUILLET_COUNTS_BITS ValueCount CountValues(PageSource& source) {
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
        count.overlong_line = lines_before + std::popcount(feeds & before) + 1;
        return count;
      }
      // A line feed ends a value when a character stands before it, or a CR
      // with a character before that.
      const std::uint64_t crlf_1 = (crlf << 1) | (previous_crlf >> 63);
      count.values += std::popcount(feeds & (chars_1 | (crlf_1 & chars_2)));
      lines_before += std::popcount(feeds);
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
  ScanValues(page, kHeaderValues, [&](std::span<const std::uint8_t> piece) {
    const std::size_t now = std::min(piece.size(), values.size() - taken);
    std::copy_n(piece.begin(), now, values.begin() + taken);
    taken += now;
    return taken < values.size();
  });
  const std::uint8_t format = values[8];
  PageHeader header;
  header.width = LoadLittleEndian32(&values[0]);
  header.height = LoadLittleEndian32(&values[4]);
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
  std::uint64_t position = 0;  // values passed so far
  return ScanValues(page, count, [&](std::span<const std::uint8_t> piece) {
    const std::uint64_t first = position;
    position += piece.size();
    // Values 1 to 9 are the header; nothing after value `count` belongs to
    // the data section.
    const std::uint64_t from = std::max(first, kHeaderValues);
    const std::uint64_t to = std::min(position, count);
    if (from < to &&
        !sink.Take(piece.subspan(static_cast<std::size_t>(from - first), static_cast<std::size_t>(to - from)))) {
      return false;
    }
    return position < count;
  });
}

}  // namespace quillet
