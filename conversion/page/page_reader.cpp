#include "conversion/page/page_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "conversion/memory/thread_buffers.h"
#include "conversion/page/line_blocks.h"
#include "conversion/page/compressed_values.h"
#include "conversion/page/little_endian.h"
#include "conversion/page/plain_blocks_by32.h"
#include "conversion/page/shuffled_values.h"
#include "conversion/page/shuffled_values_by32.h"
#include "conversion/page/wide_block_marks.h"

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
// are the bits of `feeds`) to `out`, and returns the new end. Adds the
// empty lines among them to `empty_lines`.
inline std::uint8_t* BlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                 std::ptrdiff_t& line_start, std::uint8_t* out, std::uint64_t& empty_lines) {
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
      std::uint8_t* const after = AppendOtherLine(text + start, text + feed, out);
      empty_lines += after == out;
      out = after;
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
enum class PlainPath { OneAtATime, Shuffles, ShufflesBy32, Compression };

PlainPath PlainPathFor(PlainLines plain_lines) {
  if (plain_lines == PlainLines::OneAtATime || !ProcessorShufflesValues()) return PlainPath::OneAtATime;
  if (plain_lines == PlainLines::AsTheProcessorAllows && ProcessorCompressesValues()) return PlainPath::Compression;
  if (plain_lines != PlainLines::SixteenBytesAtATime && ProcessorShufflesValuesBy32()) return PlainPath::ShufflesBy32;
  return PlainPath::Shuffles;
}

// The values of a whole plain block by one of the vector ways, which leave
// where the next line starts to their caller; thirty-two bytes at a time,
// the line ends are found again in the bytes. With the way known when the
// loop over plain blocks is built, the loop keeps its constants in
// registers from one block to the next.
template <std::ptrdiff_t kEndLength, PlainPath kPath>
inline std::uint8_t* VectorBlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                       std::uint8_t* out) {
  const std::uint8_t* const ends = text + block - (kEndLength - 1);
  if constexpr (kPath == PlainPath::Compression) return CompressedValues(ends, feeds, out);
  if constexpr (kPath == PlainPath::ShufflesBy32) return ShuffledValuesBy32<kEndLength == 1 ? '\n' : '\r'>(ends, out);
  if constexpr (kPath == PlainPath::Shuffles) return ShuffledValues(ends, feeds, out);
  return out;
}

template <std::ptrdiff_t kEndLength, PlainPath kPath>
inline std::uint8_t* PlainBlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                      std::ptrdiff_t& line_start, std::uint8_t* out) {
  if constexpr (kPath != PlainPath::OneAtATime) {
    // The next line starts after the block's last line feed.
    if (feeds != 0) line_start = static_cast<std::ptrdiff_t>(block + 64 - std::countl_zero(feeds));
    return VectorBlockValues<kEndLength, kPath>(text, block, feeds, out);
  }
  // By line length. A block with a line longer than three characters
  // never gets here: the reader stops before it.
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

// The same for a way chosen at run time, for a block the full way finds
// plain.
template <std::ptrdiff_t kEndLength>
inline std::uint8_t* PlainBlockValues(const std::uint8_t* text, std::size_t block, std::uint64_t feeds,
                                      std::ptrdiff_t& line_start, std::uint8_t* out, PlainPath path) {
  const auto by = [&](auto way) {
    return PlainBlockValues<kEndLength, decltype(way)::value>(text, block, feeds, line_start, out);
  };
  switch (path) {
    case PlainPath::Compression: return by(std::integral_constant<PlainPath, PlainPath::Compression>{});
    case PlainPath::ShufflesBy32: return by(std::integral_constant<PlainPath, PlainPath::ShufflesBy32>{});
    case PlainPath::Shuffles: return by(std::integral_constant<PlainPath, PlainPath::Shuffles>{});
    case PlainPath::OneAtATime: break;
  }
  return by(std::integral_constant<PlainPath, PlainPath::OneAtATime>{});
}

enum class BlockKind { Other, PlainLf, PlainCrLf };

// Whether a block holds only plain lines of digits, and with which line
// ends. A line that began in the last block is plain only if that block
// was, and `line_starts_here` tells that the byte before the block ended a
// line.
inline BlockKind KindOfBlock(const std::uint8_t* block, std::uint64_t valid, std::uint64_t feeds,
                             std::uint64_t returns, std::uint64_t digits, bool line_starts_here,
                             bool last_block_plain) {
  if (!line_starts_here && !last_block_plain) return BlockKind::Other;
  const std::uint64_t starts = line_starts_here;
  if (((feeds | digits) & valid) == valid) {
    // A CR that the last block ended with belongs to a CR LF here.
    const bool crlf_across = (feeds & 1) != 0 && block[-1] == '\r';
    return (feeds & ((feeds << 1) | starts)) == 0 && !crlf_across ? BlockKind::PlainLf : BlockKind::Other;
  }
  const std::uint64_t feed_next = (feeds >> 1) | (static_cast<std::uint64_t>(block[kBlockBytes] == '\n') << 63);
  const std::uint64_t return_before = (returns << 1) | (block[-1] == '\r');
  const bool crlf_only = (returns & ~feed_next) == 0 && (feeds & ~return_before) == 0;
  const bool no_empty_line = (returns & ((feeds << 1) | starts)) == 0;
  return ((feeds | digits | returns) & valid) == valid && crlf_only && no_empty_line ? BlockKind::PlainCrLf
                                                                                      : BlockKind::Other;
}

// The page header from values 1 to 9.
PageHeader HeaderOf(const std::array<std::uint8_t, kHeaderValues>& values) {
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

// Finds a line longer than three characters, block by block. Every byte
// of a line but its line feed, and the CR of a CR LF, is one of its
// characters.
class LineLengthCheck {
 public:
  // Bits of the bytes that are the fourth character of their line or
  // later; `feed_follows` tells that the byte after the block is a LF.
  std::uint64_t Overlong(std::uint64_t valid, std::uint64_t feeds, std::uint64_t returns, bool feed_follows) {
    const std::uint64_t crlf = returns & ((feeds >> 1) | (static_cast<std::uint64_t>(feed_follows) << 63));
    const std::uint64_t chars = valid & ~feeds & ~crlf;
    const std::uint64_t previous = previous_chars_;
    previous_chars_ = chars;
    return chars & ((chars << 1) | (previous >> 63)) & ((chars << 2) | (previous >> 62)) &
           ((chars << 3) | (previous >> 61));
  }
  // Whether any line is too long in a full block, for a reader that keeps
  // the bits of the bytes that are no character (`ends`) itself for a
  // while: a line is short where each byte has such a byte at most three
  // before it.
  static bool AnyOverlong(std::uint64_t ends, std::uint64_t previous_ends) {
    const std::uint64_t near1 = ends | (ends << 1) | (previous_ends >> 63);
    const std::uint64_t previous_near1 = previous_ends | (previous_ends << 1);
    return (near1 | (near1 << 2) | (previous_near1 >> 62)) != ~0ull;
  }
  std::uint64_t previous_chars() const { return previous_chars_; }
  void set_previous_chars(std::uint64_t chars) { previous_chars_ = chars; }

 private:
  std::uint64_t previous_chars_ = 0;
};

// The values of one page's text, and where reading ended.
class PageScan {
 public:
  PageScan(PageSource& source, const ReadOptions& options)
      : chunks_(source, options.chunk_size),
        // A value takes at least two bytes: its character and its line
        // feed; a line begun in the last piece may add one. The ways of
        // reading plain lines store whole registers beyond the last value.
        values_(ThreadBuffer::Values, chunks_.chunk_size() / 2 + 2 * kBlockBytes),
        plain_path_(PlainPathFor(options.plain_lines)),
        width_(WidthFor(options.block_marking)) {}

  // Calls on_values(span) with the values of each piece of the page, in
  // page order, until the page ends or a line proves too long; or until
  // the page's next bytes are still to come, and then returns nothing:
  // called again, it goes on from there.
  template <typename OnValues>
  std::optional<PageReading> Run(OnValues&& on_values) {
    PagePiece piece;
    while (chunks_.Next(piece)) {
      std::uint8_t* const values = values_.data();
      const std::uint8_t* const end = ScanPieceAtWidth(piece, values);
      on_values(std::span<const std::uint8_t>(values, end));
      reading_.values += static_cast<std::uint64_t>(end - values);
      // Bytes read after the end mark are no part of the page, and a
      // failure to read them is none of its reading.
      if (reading_.overlong_line != 0 || ended_at_mark_) return reading_;
      // Lines are never longer than three characters here: a line that
      // began in the last piece lies within the bytes it left readable.
      line_start_ -= static_cast<std::ptrdiff_t>(piece.size);
    }
    if (chunks_.waiting()) return std::nullopt;
    reading_.unreadable = chunks_.failed();
    return reading_;
  }

 private:
  enum class Width { By16, By32, By64 };

  static Width WidthFor(BlockMarking marking) {
    if (marking == BlockMarking::AsTheProcessorAllows && ProcessorMarksBy64()) return Width::By64;
    if (marking != BlockMarking::SixteenBytesAtATime && ProcessorMarksBy32()) return Width::By32;
    return Width::By16;
  }

  std::uint8_t* ScanPieceAtWidth(const PagePiece& piece, std::uint8_t* out) {
#if QUILLET_WIDE_BLOCK_MARKS
    if (width_ == Width::By64) return ScanPieceBy64(piece, out);
    if (width_ == Width::By32) return ScanPieceBy32(piece, out);
#endif
    return ScanPiece<MarksBy16>(piece, out);
  }

#if QUILLET_WIDE_BLOCK_MARKS
  // The whole loop over a piece's blocks is built for the wider
  // instructions, so that the marks of each block are found inline.
  __attribute__((target("avx2"), flatten)) std::uint8_t* ScanPieceBy32(const PagePiece& piece, std::uint8_t* out) {
    return ScanPiece<MarksBy32>(piece, out);
  }
  __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"), flatten)) std::uint8_t* ScanPieceBy64(
      const PagePiece& piece, std::uint8_t* out) {
    return ScanPiece<MarksBy64>(piece, out);
  }
#endif

  template <typename Marks>
  std::uint8_t* ScanPiece(const PagePiece& piece, std::uint8_t* out) {
    std::uint8_t* const first = out;
    for (std::size_t block = 0; block < piece.size; block += kBlockBytes) {
      block = last_block_crlf_ ? PlainCrLfBlocks<Marks>(piece, block, out) : PlainLfBlocks<Marks>(piece, block, out);
      if (block >= piece.size) break;
      std::uint64_t valid = BlockValidBits(piece.size - block);
      // The page ends before its first end mark, as if its text ended
      // there; the bytes after it are never looked at.
      if (const std::uint64_t end_marks = Marks::PageEndMarks(piece.data + block) & valid) {
        valid &= (end_marks & (0 - end_marks)) - 1;
        ended_at_mark_ = true;
      }
      const BlockMarks marks = Marks::Of(piece.data + block);
      const std::uint64_t feeds = marks.line_feeds & valid;
      const std::uint64_t returns = marks.carriage_returns & valid;
      const bool feed_follows =
          piece.size + piece.ahead - block > kBlockBytes && piece.data[block + kBlockBytes] == '\n';
      if (const std::uint64_t overlong = lengths_.Overlong(valid, feeds, returns, feed_follows)) {
        // Every line before is a value or an empty line.
        const std::uint64_t before = (1ull << std::countr_zero(overlong)) - 1;
        reading_.overlong_line = reading_.values + static_cast<std::uint64_t>(out - first) + empty_lines_ +
                                 static_cast<std::uint64_t>(std::popcount(feeds & before)) + 1;
        return out;
      }
      out = BlockOfValues(piece.data, block, valid, feeds, returns, marks.digits, out);
      if (ended_at_mark_) break;
    }
    return out;
  }

  // The commonest blocks the short way: whole, after a block of plain
  // lines with the same line ends, of nothing but digits and those line
  // ends, with no empty line and no line too long; as many in a row as
  // there are. The reader's state stays in locals meanwhile: as members,
  // each store of values (which may write anywhere) would make them be
  // loaded again. Returns the first block not taken, which the full way
  // then looks at afresh.
  template <typename Marks>
  std::size_t PlainLfBlocks(const PagePiece& piece, std::size_t block, std::uint8_t*& out) {
    return PlainBlocks<Marks>(piece, block, out, [](const std::uint8_t* at, bool, bool starts, std::uint64_t& feeds,
                                                    std::uint64_t& ends) {
      if (!Marks::DigitsAndFeedsOnly(at, feeds)) return false;
      if ((feeds & ((feeds << 1) | starts)) != 0) return false;
      // A CR that the last block ended with belongs to a CR LF here.
      if ((feeds & 1) != 0 && at[-1] == '\r') return false;
      ends = feeds;
      return true;
    }, std::integral_constant<std::ptrdiff_t, 1>{});
  }
  // CR LF lines: each CR right before a LF, each LF right after a CR, and
  // every byte but the two a character. The CRs are then exactly the
  // bytes before the line feeds, the block after's first byte included,
  // and a line feed at the block's first byte needs the CR before it.
  template <typename Marks>
  std::size_t PlainCrLfBlocks(const PagePiece& piece, std::size_t block, std::uint8_t*& out) {
    return PlainBlocks<Marks>(piece, block, out, [](const std::uint8_t* at, bool byte_after_readable, bool starts,
                                                    std::uint64_t& feeds, std::uint64_t& ends) {
      std::uint64_t returns;
      // The byte after the block tells whether its last CR ends a line.
      if (!byte_after_readable) return false;
      if (!Marks::DigitsAndLineEndsOnly(at, feeds, returns)) return false;
      const std::uint64_t feed_next = (feeds >> 1) | (static_cast<std::uint64_t>(at[kBlockBytes] == '\n') << 63);
      if (returns != feed_next) return false;
      if ((feeds & 1) != 0 && at[-1] != '\r') return false;
      if ((returns & ((feeds << 1) | std::uint64_t{starts})) != 0) return false;
      ends = feeds | returns;
      return true;
    }, std::integral_constant<std::ptrdiff_t, 2>{});
  }
  // `take` tells whether a block is one of them, given whether the byte
  // after it may be read, with its line feeds and the bits of the bytes
  // that are no character.
  template <typename Marks, typename Take, std::ptrdiff_t kEndLength>
  std::size_t PlainBlocks(const PagePiece& piece, std::size_t block, std::uint8_t*& out, Take take,
                          std::integral_constant<std::ptrdiff_t, kEndLength>) {
    if (!last_block_plain_) return block;
    switch (plain_path_) {
      case PlainPath::Compression: return PlainBlocksOn<PlainPath::Compression, kEndLength>(piece, block, out, take);
      case PlainPath::ShufflesBy32:
#if QUILLET_WIDE_BLOCK_MARKS
        if constexpr (std::is_same_v<Marks, MarksBy32>) return PlainBlocksBy32<kEndLength>(piece, block, out);
#endif
        return PlainBlocksOn<PlainPath::ShufflesBy32, kEndLength>(piece, block, out, take);
      case PlainPath::Shuffles: return PlainBlocksOn<PlainPath::Shuffles, kEndLength>(piece, block, out, take);
      case PlainPath::OneAtATime: break;
    }
    return PlainBlocksOn<PlainPath::OneAtATime, kEndLength>(piece, block, out, take);
  }
  template <PlainPath kPath, std::ptrdiff_t kEndLength, typename Take>
  std::size_t PlainBlocksOn(const PagePiece& piece, std::size_t block, std::uint8_t*& out, Take take) {
    const std::uint8_t* const text = piece.data;
    const std::size_t size = piece.size;
    const std::size_t readable = piece.size + piece.ahead;
    std::ptrdiff_t line_start = line_start_;
    std::uint64_t previous_ends = ~lengths_.previous_chars();
    std::uint8_t* values = out;
    // Whether a line starts at the block: after the first, whether the
    // block before ended with its line feed.
    bool starts = line_start == static_cast<std::ptrdiff_t>(block);
    std::uint64_t feeds = 0;
    for (; size - block >= kBlockBytes; block += kBlockBytes) {
      std::uint64_t ends;
      std::uint64_t block_feeds;
      if (!take(text + block, readable - block > kBlockBytes, starts, block_feeds, ends)) break;
      if (LineLengthCheck::AnyOverlong(ends, previous_ends)) break;
      feeds = block_feeds;
      previous_ends = ends;
      starts = (feeds >> 63) != 0;
      if constexpr (kPath == PlainPath::OneAtATime) {
        values = PlainBlockValues<kEndLength, kPath>(text, block, feeds, line_start, values);
      } else {
        values = VectorBlockValues<kEndLength, kPath>(text, block, feeds, values);
      }
    }
    // The next line starts after the last line feed of the last block
    // taken: each has one, since no line is longer than three characters.
    if (kPath != PlainPath::OneAtATime && feeds != 0) {
      line_start = static_cast<std::ptrdiff_t>(block - std::countl_zero(feeds));
    }
    out = values;
    line_start_ = line_start;
    lengths_.set_previous_chars(~previous_ends);
    return block;
  }

#if QUILLET_WIDE_BLOCK_MARKS
  // The same thirty-two bytes at a time, where each block is told plain
  // and its values taken in one pass over its bytes (plain_blocks_by32.h).
  template <std::ptrdiff_t kEndLength>
  std::size_t PlainBlocksBy32(const PagePiece& piece, std::size_t block, std::uint8_t*& out) {
    // The byte after a block of CR LF lines tells whether its last CR ends
    // a line.
    const std::size_t limit = kEndLength == 1 ? piece.size : std::min(piece.size, piece.size + piece.ahead - 1);
    // Each block of the run sees that its CRs have their LFs, the one
    // after it included, and its LFs their CRs but for the first byte's,
    // which the block before sees to; the block before the run saw only to
    // its own CRs.
    const std::uint8_t* const at = piece.data + block;
    if (kEndLength == 2 && at[0] == '\n' && at[-1] != '\r') return block;
    const std::size_t first = block;
    block = TakePlainBlocks<kEndLength>(piece.data, block, limit, out);
    if (block != first) {
      // The next line starts after the last block's last line feed, and
      // the characters of that block are its digits.
      const BlockMarks marks = MarksBy32::Of(piece.data + block - kBlockBytes);
      line_start_ = static_cast<std::ptrdiff_t>(block - std::countl_zero(marks.line_feeds));
      lengths_.set_previous_chars(marks.digits);
    }
    return block;
  }
#endif

  std::uint8_t* BlockOfValues(const std::uint8_t* text, std::size_t block, std::uint64_t valid, std::uint64_t feeds,
                              std::uint64_t returns, std::uint64_t digits, std::uint8_t* out) {
    const bool line_starts_here = line_start_ == static_cast<std::ptrdiff_t>(block);
    const BlockKind kind =
        KindOfBlock(text + block, valid, feeds, returns, digits, line_starts_here, last_block_plain_);
    last_block_plain_ = kind != BlockKind::Other;
    last_block_crlf_ = kind == BlockKind::PlainCrLf;
    // The ways of reading plain lines may find the line ends in the bytes
    // themselves: a page's last block, which ends before its last byte or
    // at the end mark, goes a line at a time.
    switch (valid == ~0ull ? kind : BlockKind::Other) {
      case BlockKind::PlainLf: return PlainBlockValues<1>(text, block, feeds, line_start_, out, plain_path_);
      case BlockKind::PlainCrLf: return PlainBlockValues<2>(text, block, feeds, line_start_, out, plain_path_);
      case BlockKind::Other: break;
    }
    return BlockValues(text, block, feeds, line_start_, out, empty_lines_);
  }

  PageChunks chunks_;
  BorrowedBuffer values_;
  const PlainPath plain_path_;
  const Width width_;
  PageReading reading_;
  LineLengthCheck lengths_;
  std::uint64_t empty_lines_ = 0;
  // Relative to the current piece: a line may have started in the last one.
  std::ptrdiff_t line_start_ = 0;
  bool last_block_plain_ = false;
  bool last_block_crlf_ = false;  // a plain block of CR LF lines
  bool ended_at_mark_ = false;
};

// Hands values 1 to 9 to the sink as the header, the rest as the data
// section.
class HeaderThenData {
 public:
  explicit HeaderThenData(PageSink& sink) : sink_(sink) {}

  void operator()(std::span<const std::uint8_t> values) {
    if (position_ < kHeaderValues) {
      const std::size_t now =
          static_cast<std::size_t>(std::min<std::uint64_t>(values.size(), kHeaderValues - position_));
      std::copy_n(values.begin(), now, header_.begin() + position_);
      position_ += now;
      values = values.subspan(now);
      if (position_ == kHeaderValues) sink_.TakeHeader(HeaderOf(header_));
    }
    if (!values.empty()) sink_.TakeData(values);
    position_ += values.size();
  }

 private:
  PageSink& sink_;
  std::array<std::uint8_t, kHeaderValues> header_{};
  std::uint64_t position_ = 0;  // values passed so far
};

}  // namespace

// A source that makes a whole reading wait has failed it.
PageReading ReadPage(PageSource& page, PageSink& sink, const ReadOptions& options) {
  HeaderThenData values(sink);
  return PageScan(page, options).Run(values).value_or(PageReading{.unreadable = true});
}

struct PageReader::Reading {
  Reading(PageSource& page, PageSink& sink, const ReadOptions& options) : scan(page, options), values(sink) {}
  PageScan scan;
  HeaderThenData values;
};

PageReader::PageReader(PageSource& page, PageSink& sink, const ReadOptions& options)
    : reading_(std::make_unique<Reading>(page, sink, options)) {}

PageReader::~PageReader() = default;

std::optional<PageReading> PageReader::Read() { return reading_->scan.Run(reading_->values); }

}  // namespace quillet
