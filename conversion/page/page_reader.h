// Reads capture pages: one value per line, by these rules.
//  - A line ends at a line feed; a carriage return right before it is not
//    part of the line. Any other carriage return is an ordinary character.
//  - An empty line is no value, wherever it stands.
//  - A line holds at most three characters; a longer one spoils the page.
//  - A value counts only when a line feed follows it: a last line that runs
//    into the end of the page is ignored.
//  - A value reads like C's atoi (white space, a sign, digits up to the
//    first other character, 0 without digits); only its low 8 bits count.
// Values 1-4 are the width and 5-8 the height, least significant byte
// first; value 9 is the format byte; the rest is the data section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "conversion/page/capture_page.h"
#include "conversion/page/page_text.h"

namespace quillet {

inline constexpr std::uint64_t kHeaderValues = 9;

// What one reading of a page found.
struct PageReading {
  // Values of the whole page, header included; up to the overlong line
  // when there is one.
  std::uint64_t values = 0;
  // The 1-based number of the first line longer than three characters;
  // 0 when every line is short enough. Reading stops there.
  std::uint64_t overlong_line = 0;
  // The system reported an error while the page was read; reading stopped.
  bool unreadable = false;
};

// Takes what the reader finds, in page order.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Once, when values 1 to 9 have been read.
  virtual void TakeHeader(const PageHeader& header) = 0;
  // Values 10 on, one byte per value, piece by piece.
  virtual void TakeData(std::span<const std::uint8_t> data) = 0;
};

// How blocks of nothing but digits and line ends are read: by the widest
// way the processor has (compressed_values.h: a whole block compressed at
// once, or shuffled_values.h: byte shuffles thirty-two or sixteen bytes at
// a time), by the shuffles alone, or a line at a time. All give the same
// values.
enum class PlainLines { AsTheProcessorAllows, ThirtyTwoBytesAtATime, SixteenBytesAtATime, OneAtATime };

// How many bytes the processor looks at in one go to find the line ends
// and digits of a block: as many as it can (wide_block_marks.h: 64 or 32),
// or sixteen, as every x86-64 processor can. All find the same.
enum class BlockMarking { AsTheProcessorAllows, ThirtyTwoBytesAtATime, SixteenBytesAtATime };

// How a page is read. A conversion takes the defaults; tests and fuzzers
// choose small chunks, whose seams fall all over a short page, and each
// way of marking blocks and of reading plain lines, to hold each against
// the others.
struct ReadOptions {
  std::size_t chunk_size = PageChunks::kChunkSize;  // see PageChunks
  PlainLines plain_lines = PlainLines::AsTheProcessorAllows;
  BlockMarking block_marking = BlockMarking::AsTheProcessorAllows;
};

// Reads the page once, from its start to its end, its first overlong line
// or a read error, and hands its header and data section to `sink` as it
// goes. A page refused for an overlong line or too few values may thus
// have handed on some of its data first: the caller drops what it made of
// it.
PageReading ReadPage(PageSource& page, PageSink& sink, const ReadOptions& options = {});

// The same reading of a page whose bytes arrive while it is read, from a
// source that may say they are still to come (PageSource::kBytesToCome).
class PageReader {
 public:
  PageReader(PageSource& page, PageSink& sink, const ReadOptions& options = {});
  ~PageReader();
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // Reads on as far as the bytes that have come allow. What ReadPage
  // returns, once the reading is over; nothing while the page's next bytes
  // are still to come: called again then, it goes on from there.
  std::optional<PageReading> Read();

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

}  // namespace quillet
