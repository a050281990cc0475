#include "conversion/page/page_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

struct WhatWasRead {
  PageReading count;
  PageHeader header;
  Bytes data;
};

WhatWasRead Read(PageSource& page, const ReadOptions& options = {}) {
  struct Collect : PageSink {
    void TakeHeader(const PageHeader& taken) override {
      EXPECT_EQ(headers++, 0) << "one header per page";
      header = taken;
    }
    void TakeData(std::span<const std::uint8_t> piece) override {
      EXPECT_EQ(headers, 1) << "the data section comes after the header";
      data.insert(data.end(), piece.begin(), piece.end());
    }
    int headers = 0;
    PageHeader header;
    Bytes data;
  } collect;
  WhatWasRead read;
  read.count = ReadPage(page, collect, options);
  EXPECT_EQ(collect.headers, read.count.values >= kHeaderValues ? 1 : 0);
  read.header = collect.header;
  read.data = collect.data;
  return read;
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr BlockMarking kMarkings[] = {BlockMarking::SixteenBytesAtATime, BlockMarking::ThirtyTwoBytesAtATime,
                                      BlockMarking::AsTheProcessorAllows};

// Reads `text` with each width of block marks, the plain lines a line at
// a time with the narrowest: all must read the same.
WhatWasRead Read(const std::string& text) {
  MemoryPage page(BytesOf(text));
  const WhatWasRead narrowest =
      Read(page, {.plain_lines = PlainLines::OneAtATime, .block_marking = BlockMarking::SixteenBytesAtATime});
  for (const BlockMarking marking : kMarkings) {
    SCOPED_TRACE(::testing::Message() << "block marks " << static_cast<int>(marking));
    const WhatWasRead read = Read(page, {.block_marking = marking});
    EXPECT_EQ(read.count.values, narrowest.count.values);
    EXPECT_EQ(read.count.overlong_line, narrowest.count.overlong_line);
    EXPECT_EQ(read.data, narrowest.data);
  }
  return narrowest;
}

const std::string kHeader = "2\n0\n0\n0\n1\n0\n0\n0\n0\n";  // width 2, height 1, Direct

struct LineCase {
  const char* name;
  std::string text;
  std::uint64_t values;
  Bytes data;
};

TEST(PageReader, LineRules) {
  const std::vector<LineCase> cases = {
      {"plain lines", kHeader + "1\n22\n255\n", 12, {1, 22, 255}},
      {"CR LF reads like LF", "2\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n7\r\n123\r\n", 11, {7, 123}},
      {"empty lines are no values", "\n\n2\n0\n\r\n0\n0\n1\n\n0\n0\n0\n0\n\n\n8\n\r\n9\n\n", 11, {8, 9}},
      {"a lone CR is a character", kHeader + "1\r2\n\r5\n", 11, {1, 5}},
      {"a last line without line feed is dropped", kHeader + "4\n5", 10, {4}},
      {"0x1A ends the page", kHeader + "4\n5\n\x1A" "6\n7\n", 11, {4, 5}},
      {"0x1A inside a line leaves it unterminated", kHeader + "4\n12\x1A\n7\n", 10, {4}},
      {"a CR before 0x1A is a character", kHeader + "4\n\r\x1A\n", 10, {4}},
      {"low 8 bits of atoi",
       kHeader + "-1\n256\n12x\n300\n-5\n   \n+7\n 9\nx\n\t-3\n0\n999\n-99\n",
       22, {255, 0, 12, 44, 251, 0, 7, 9, 0, 253, 0, 231, 157}},
      {"a NUL ends the number", kHeader + std::string("1\0" "2\n\0\n", 6), 11, {1, 0}},
      {"a CR LF line of three characters is short enough", kHeader + "123\r\n-12\r\n", 11, {123, 244}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    WhatWasRead read = Read(c.text);
    EXPECT_EQ(read.count.overlong_line, 0u);
    EXPECT_EQ(read.count.values, c.values);
    EXPECT_EQ(read.data, c.data);
  }
}

TEST(PageReader, OverlongLinesAreFoundWithTheirLineNumber) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"1234\n" + kHeader, 1},
      {"2\n0\n\n-128\n" + kHeader, 4},
      {kHeader + "1\n-128\n", 11},
      {kHeader + "1\n2\n1234", 12},
      {kHeader + "12\r3\n", 10},
      {kHeader + "1\n\r\r\r\r\r\n", 11},
      {kHeader + "    \n", 10},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Read(text).count.overlong_line, line);
  }
}

// Lines of "7", some of them "77", that fill exactly `bytes` bytes.
std::string ShortLinesFilling(std::size_t bytes, const std::string& line_end) {
  const std::size_t lines = bytes / (line_end.size() + 1);
  const std::size_t longer = bytes % (line_end.size() + 1);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += (i < longer ? "77" : "7") + line_end;
  return text;
}

std::string ShortLinesAfter(std::string text, const std::string& line_end) {
  for (int i = 0; i < 100; ++i) text += std::to_string(i % 3 == 0 ? 7 : 199) + line_end;
  return text;
}

// Whole blocks of plain lines take a shorter way than a page's last bytes:
// a line one character too long, amid short lines, must stop it wherever
// in a block its characters fall, with either line end.
TEST(PageReader, OverlongLinesAmidPlainBlocksAreFound) {
  for (const std::string line_end : {"\n", "\r\n"}) {
    for (std::size_t bytes_before = 64; bytes_before < 192; ++bytes_before) {
      const std::string before = ShortLinesFilling(bytes_before, line_end);
      const std::size_t lines_before = bytes_before / (line_end.size() + 1);
      for (const char* overlong : {"1234", "-255", "12345"}) {
        SCOPED_TRACE(::testing::Message() << bytes_before << " bytes, then " << overlong);
        ASSERT_EQ(Read(ShortLinesAfter(before + overlong + line_end, line_end)).count.overlong_line,
                  lines_before + 1);
      }
    }
  }
}

// The same for a line whose second character is no digit, the bytes on
// either side of the digits among them: the line is worth its first digit
// alone, wherever in a block it falls.
TEST(PageReader, CharactersNextToTheDigitsAmidPlainBlocksAreNoDigits) {
  const std::string others = std::string("/:") + '\0' + " \x7F\x80\xAF\xB0\xB9\xBA\xFF";
  for (const std::string line_end : {"\n", "\r\n"}) {
    for (std::size_t bytes_before = 64; bytes_before < 192; ++bytes_before) {
      const std::string before = ShortLinesFilling(bytes_before, line_end);
      const std::size_t lines_before = bytes_before / (line_end.size() + 1);
      for (const char other : others) {
        SCOPED_TRACE(::testing::Message() << bytes_before << " bytes, then 1 and byte "
                                          << static_cast<unsigned>(static_cast<unsigned char>(other)));
        const WhatWasRead read = Read(ShortLinesAfter(before + '1' + other + line_end, line_end));
        ASSERT_EQ(read.count.overlong_line, 0u);
        ASSERT_EQ(read.data.at(lines_before - kHeaderValues), 1u);
      }
    }
  }
}

// The end mark ends the page in whatever block it falls, amid plain lines
// too: nothing after it is read, not even a line far too long, and a line
// it cuts short is left unterminated.
TEST(PageReader, AnEndMarkAmidPlainBlocksEndsThePage) {
  for (const std::string line_end : {"\n", "\r\n"}) {
    for (std::size_t bytes_before = 64; bytes_before < 192; ++bytes_before) {
      const std::string before = ShortLinesFilling(bytes_before, line_end);
      const std::size_t lines_before = bytes_before / (line_end.size() + 1);
      for (const std::string cut : {"", "7", "77", "123", "\r"}) {
        SCOPED_TRACE(::testing::Message() << bytes_before << " bytes, then \"" << cut << "\" and the mark");
        const WhatWasRead read = Read(ShortLinesAfter(before + cut + "\x1A" "12345" + line_end, line_end));
        ASSERT_EQ(read.count.overlong_line, 0u);
        ASSERT_EQ(read.count.values, lines_before);
        ASSERT_EQ(read.data, Read(before).data);
      }
    }
  }
}

// What follows the end mark is no part of the page: a read of it that
// fails fails nothing, wherever the mark falls against the chunks.
TEST(PageReader, AReadAfterTheEndMarkThatFailsIsNoFailure) {
  struct FailsAfter : MemoryPage {
    FailsAfter(std::span<const std::uint8_t> bytes, std::size_t failing_from)
        : MemoryPage(bytes), failing_from(failing_from) {}
    std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
      if (offset >= failing_from) return -1;
      return MemoryPage::ReadAt(offset, into.first(std::min<std::size_t>(into.size(), failing_from - offset)));
    }
    std::size_t failing_from;
  };
  for (const std::size_t mark_at : {std::size_t{100}, std::size_t{128 * 1024 - 1}, std::size_t{128 * 1024},
                                    std::size_t{128 * 1024 + 64}, std::size_t{200'000}}) {
    SCOPED_TRACE(mark_at);
    const std::string before = ShortLinesFilling(mark_at, "\n");
    const std::string text = ShortLinesAfter(before + "\x1A", "\n");
    FailsAfter page(BytesOf(text), mark_at + 1);
    const WhatWasRead read = Read(page);
    EXPECT_FALSE(read.count.unreadable);
    EXPECT_EQ(read.count.values, mark_at / 2);
    FailsAfter failing_before_the_mark(BytesOf(text), mark_at);
    EXPECT_TRUE(Read(failing_before_the_mark).count.unreadable);
  }
}

TEST(PageReader, HeaderFieldsAndFormatByte) {
  struct FormatCase {
    unsigned format;
    ColourMode mode;
    bool packed;
  };
  const std::vector<FormatCase> cases = {
      {0x00, ColourMode::Direct, false},    {0x10, ColourMode::Direct, true},
      {0x20, ColourMode::Chroma420, false}, {0x50, ColourMode::Grey8, true},
      {0x60, ColourMode::Grey4, false},     {0x80, ColourMode::Grey2, false},
      {0x9F, ColourMode::Grey2, true},      {0xB5, ColourMode::Direct, true},
      {0xC0, ColourMode::Direct, false},    {0xEF, ColourMode::Direct, false},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    WhatWasRead read = Read("1\n2\n3\n4\n5\n6\n7\n8\n" + std::to_string(c.format) + "\n");
    EXPECT_EQ(read.header.width, 0x04030201u);
    EXPECT_EQ(read.header.height, 0x08070605u);
    EXPECT_EQ(read.header.mode, c.mode);
    EXPECT_EQ(read.header.packed, c.packed);
  }
}

TEST(PageReader, FourByTwoDirectPage) {
  std::string text = "4\n0\n0\n0\n2\n0\n0\n0\n0\n";
  Bytes data;
  for (int i = 0; i < 24; ++i) {
    text += std::to_string(i * 10) + "\n";
    data.push_back(static_cast<std::uint8_t>(i * 10));
  }
  WhatWasRead read = Read(text);
  EXPECT_EQ(read.count.values, 33u);
  EXPECT_EQ(read.header.width, 4u);
  EXPECT_EQ(read.header.height, 2u);
  EXPECT_EQ(read.header.mode, ColourMode::Direct);
  EXPECT_FALSE(read.header.packed);
  EXPECT_EQ(read.data, data);
}

// The reader takes pages in blocks and chunks: lines that straddle either
// boundary must read as any other line.
TEST(PageReader, LinesAcrossBlockAndChunkBoundaries) {
  const std::string body = "2\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n123\r\n7\n\r\n45\r\n";
  const Bytes expected = {123, 7, 45};
  std::vector<std::size_t> shifts;
  for (std::size_t shift = 0; shift < 140; ++shift) shifts.push_back(shift);
  for (std::size_t shift = 128 * 1024 - 80; shift < 128 * 1024 + 8; ++shift) shifts.push_back(shift);
  for (std::size_t shift : shifts) {
    SCOPED_TRACE(shift);
    WhatWasRead read = Read(std::string(shift, '\n') + body);
    ASSERT_EQ(read.count.overlong_line, 0u);
    ASSERT_EQ(read.count.values, 12u);
    ASSERT_EQ(read.data, expected);
    WhatWasRead spoiled = Read(std::string(shift, '\n') + "1\n1234\n");
    ASSERT_EQ(spoiled.count.overlong_line, shift + 2);
  }
}

// A page may change its line ends at any byte: CR LF lines, then LF
// lines, then CR LF again, then CR LF lines among which some end in a
// lone CR (a character of theirs), each change falling on every byte of a
// block in turn (each "5\r\n" before moves it by three).
TEST(PageReader, LineEndsThatChangeAnywhere) {
  for (int moves = 0; moves < 64; ++moves) {
    SCOPED_TRACE(moves);
    std::string text = kHeader;
    Bytes expected;
    const auto add = [&](unsigned value, const char* line_end) {
      text += std::to_string(value) + line_end;
      expected.push_back(static_cast<std::uint8_t>(value));
    };
    for (int i = 0; i < moves; ++i) add(5, "\r\n");
    for (const char* line_end : {"\r\n", "\n", "\r\n"}) {
      for (unsigned i = 0; i < 80; ++i) add(i * 97 % 256, line_end);
    }
    for (unsigned i = 0; i < 80; ++i) add(i * 97 % 100, i % 7 == 3 ? "\r\r\n" : "\r\n");
    const WhatWasRead read = Read(text);
    ASSERT_EQ(read.count.overlong_line, 0u);
    ASSERT_EQ(read.data, expected);
  }
}

// Chunks of a few blocks put many seams into a short page: every line kind
// must read the same across each of them as in one chunk.
TEST(PageReader, SmallChunksReadAsOneChunk) {
  std::string body = "5\n0\n0\n0\n3\n0\n0\n0\n16\n";
  for (int i = 0; i < 60; ++i) body += std::to_string(i * 37 % 256) + (i % 3 ? "\n" : "\r\n");
  body += "\n\r\n1\r2\n-7\n 9\n12x\n\n\n\n+3\r\n";
  for (int i = 0; i < 40; ++i) body += std::to_string(i) + "\n\n";
  const WhatWasRead whole = Read(body);
  ASSERT_EQ(whole.count.values, 9u + 60 + 5 + 40);
  ASSERT_EQ(whole.data.size(), 60u + 5 + 40);
  // Sizes that are no whole number of blocks are rounded up to one.
  for (std::size_t chunk : {1, 64, 100, 128, 192, 320, 1024}) {
    for (std::size_t shift = 0; shift < 64; shift += 3) {
      SCOPED_TRACE(::testing::Message() << "chunk " << chunk << ", shift " << shift);
      for (const BlockMarking marking : kMarkings) {
        SCOPED_TRACE(::testing::Message() << "block marks " << static_cast<int>(marking));
        const std::string text = std::string(shift, '\n') + body;
        MemoryPage page(BytesOf(text));
        const WhatWasRead read = Read(page, {.chunk_size = chunk, .block_marking = marking});
        ASSERT_EQ(read.count.values, whole.count.values);
        ASSERT_EQ(read.header.width, 5u);
        ASSERT_EQ(read.header.packed, true);
        ASSERT_EQ(read.data, whole.data);
        const std::string spoiled = text + "1\n1234\n";
        MemoryPage spoiled_page(BytesOf(spoiled));
        ASSERT_EQ(Read(spoiled_page, {.chunk_size = chunk, .block_marking = marking}).count.overlong_line,
                  shift + 9 + 60 + 10 + 80 + 2);
      }
    }
  }
}

// A thread's pages are read in the same buffers, one after another: what
// a page left there must not show in the next, shorter one, whose last
// line, without its line feed, would count if a line feed left behind
// followed it. A page read while another one is being read, from the
// first one's sink, reads in buffers of its own.
TEST(PageReader, PagesReadOnOneThreadLeaveNothingToTheNext) {
  std::string long_page = kHeader;
  while (long_page.size() < 3 * PageChunks::kChunkSize) long_page += "5\n";
  const std::string short_page = kHeader + "4\n5";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Read(long_page).data.size(), (long_page.size() - kHeader.size()) / 2);
    const WhatWasRead read = Read(short_page);
    ASSERT_EQ(read.count.values, 10u);
    ASSERT_EQ(read.data, Bytes{4});
  }

  struct ReadsAnotherPage : PageSink {
    void TakeHeader(const PageHeader&) override { inner = Read(short_page); }
    void TakeData(std::span<const std::uint8_t> piece) override { data.insert(data.end(), piece.begin(), piece.end()); }
    const std::string& short_page;
    explicit ReadsAnotherPage(const std::string& page) : short_page(page) {}
    WhatWasRead inner;
    Bytes data;
  } outer(short_page);
  MemoryPage page(BytesOf(long_page));
  ASSERT_EQ(ReadPage(page, outer).values, 9 + (long_page.size() - kHeader.size()) / 2);
  ASSERT_EQ(outer.data, Bytes((long_page.size() - kHeader.size()) / 2, 5));
  ASSERT_EQ(outer.inner.data, Bytes{4});
}

// Counts the reads of a page served in reads of at most `limit` bytes;
// whether it tells where the page ends is its choice.
class CountedPage : public MemoryPage {
 public:
  CountedPage(std::span<const std::uint8_t> bytes, std::size_t limit, bool tells_end)
      : MemoryPage(bytes), limit_(limit), tells_end_(tells_end) {}
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    ++reads;
    return MemoryPage::ReadAt(offset, into.first(std::min(into.size(), limit_)));
  }
  bool EndsAt(std::uint64_t offset) const override { return tells_end_ && MemoryPage::EndsAt(offset); }
  int reads = 0;

 private:
  std::size_t limit_;
  bool tells_end_;
};

// A page that fits into one read takes no second read to learn that it
// ended where the source says it does; a short read alone ends nothing.
TEST(PageReader, AReadThatReachesTheToldEndIsTheLast) {
  std::string text = kHeader;
  for (int i = 0; i < 30; ++i) text += std::to_string(i * 9) + "\n";
  ASSERT_EQ(text.size(), 124u);
  struct ReadCase {
    std::size_t limit;
    bool tells_end;
    int reads;
  };
  const std::vector<ReadCase> cases = {
      {SIZE_MAX, true, 1}, {SIZE_MAX, false, 2}, {16, true, 8}, {16, false, 9},
      {62, true, 2},       {62, false, 3},       {124, true, 1}, {124, false, 2},
  };
  const Bytes expected = Read(text).data;
  ASSERT_EQ(expected.size(), 30u);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "reads of " << c.limit << (c.tells_end ? ", end told" : ", end not told"));
    CountedPage page(BytesOf(text), c.limit, c.tells_end);
    ASSERT_EQ(Read(page).data, expected);
    EXPECT_EQ(page.reads, c.reads);
  }
}

// ReadPage reads a page whole, at once: a source that would have it wait
// for bytes still to come fails it, as a read error does.
TEST(PageReader, ASourceThatMakesAWholeReadingWaitFailsIt) {
  struct HalfCome : PageSource {
    std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
      if (offset >= text.size() / 2) return kBytesToCome;
      const std::size_t count = std::min<std::size_t>(into.size(), text.size() / 2 - offset);
      std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
      return static_cast<std::ptrdiff_t>(count);
    }
    std::string text = kHeader + "1\n2\n3\n4\n";
  } page;
  EXPECT_TRUE(Read(page).count.unreadable);
}

// Blocks of nothing but digits and line ends go the quick way: compressed
// a block at once or by byte shuffles where the processor has them, else
// a line at a time. All must give every value, with any spelling of one to three digits, wherever the
// lines fall against the blocks and chunks.
TEST(PageReader, PlainLinesReadAlikeByShufflesAndOneAtATime) {
  std::mt19937 random(1215);
  for (const char* line_end : {"\n", "\r\n"}) {
    std::string text;
    Bytes expected;
    for (const char* header_value : {"7", "0", "0", "0", "3", "0", "0", "0", "0"}) text += header_value + std::string(line_end);
    for (int i = 0; i < 3000; ++i) {
      const unsigned value = random() % 1000;
      std::string spelled = std::to_string(value);
      // Leading zeros, and values above 255 that keep their low 8 bits.
      if (spelled.size() < 3 && random() % 4 == 0) spelled.insert(0, 3 - spelled.size(), '0');
      text += spelled + line_end;
      expected.push_back(static_cast<std::uint8_t>(value));
    }
    for (std::size_t shift : {0, 1, 2, 3, 31, 62, 63}) {
      const std::string shifted = std::string(shift, '\n') + text;
      for (std::size_t chunk : {64, 192, 4096, 128 * 1024}) {
        for (PlainLines plain_lines : {PlainLines::AsTheProcessorAllows, PlainLines::ThirtyTwoBytesAtATime,
                                       PlainLines::SixteenBytesAtATime, PlainLines::OneAtATime}) {
          for (const BlockMarking marking : kMarkings) {
            SCOPED_TRACE(::testing::Message() << "end " << (line_end[0] == '\r' ? "CR LF" : "LF") << ", shift "
                                              << shift << ", chunk " << chunk << ", way "
                                              << static_cast<int>(plain_lines) << ", block marks "
                                              << static_cast<int>(marking));
            MemoryPage page(BytesOf(shifted));
            ASSERT_EQ(Read(page, {.chunk_size = chunk, .plain_lines = plain_lines, .block_marking = marking}).data,
                      expected);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillet
