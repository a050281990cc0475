#include "conversion/pixels/run_expansion.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversion/pixels/token_blocks.h"
#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

struct Collect : SequenceWriter {
  void Write(std::span<const std::uint8_t> piece) override { bytes.insert(bytes.end(), piece.begin(), piece.end()); }
  Bytes bytes;
};

// Expands `buffer` handed over in pieces of `piece_size` bytes, its
// tokens taken `tokens`.
Bytes ExpandTaking(const Bytes& buffer, std::size_t piece_size, RunTokens tokens) {
  Collect collect;
  ByteSequence sequence(collect);
  RunExpansion expansion;
  for (std::size_t at = 0; at < buffer.size(); at += piece_size) {
    std::size_t size = std::min(piece_size, buffer.size() - at);
    ExpandRuns(std::span(buffer.data() + at, size), expansion, sequence, tokens);
  }
  sequence.Flush();
  return collect.bytes;
}

// Expands `buffer` in pieces of `piece_size` bytes both ways the tokens
// may be taken: the way the processor allows, when the two agree.
Bytes Expand(const Bytes& buffer, std::size_t piece_size) {
  const Bytes one_at_a_time = ExpandTaking(buffer, piece_size, RunTokens::OneAtATime);
  const Bytes as_allowed = ExpandTaking(buffer, piece_size, RunTokens::AsTheProcessorAllows);
  EXPECT_EQ(as_allowed, one_at_a_time) << "tokens taken as the processor allows differ from one at a time";
  return as_allowed;
}

Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

TEST(RunExpansion, Runs) {
  struct Case {
    const char* name;
    Bytes buffer;
    Bytes expanded;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"no pairs", {1, 2, 3}, {1, 2, 3}},
      {"worked example", {5, 7, 7, 3, 9, 9, 0, 9}, {5, 7, 7, 7, 7, 7, 9, 9, 9}},
      {"longest run", {8, 8, 255}, Repeat(8, 257)},
      {"pair at the very end", {1, 4, 4}, {1, 4, 4}},
      {"byte after a count is never compared", {4, 4, 2, 4, 4}, Repeat(4, 6)},
      {"zero count, then a fresh pair", {6, 6, 0, 6, 6, 1}, Repeat(6, 5)},
      {"a count equal to the value", {3, 3, 3, 3}, Repeat(3, 6)},
      {"single byte", {9}, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expand(c.buffer, 1 << 16), c.expanded);
    EXPECT_EQ(Expand(c.buffer, 1), c.expanded) << "state must carry across pieces";
  }
}

// Stretches without pairs are taken sixteen bytes at a time; pieces that
// end inside such a stretch, on its sixteen-byte steps or between them,
// must expand as one piece does.
TEST(RunExpansion, LongStretchesAcrossPieces) {
  Bytes buffer;
  Bytes expanded;
  for (int stretch = 0; stretch < 40; ++stretch) {
    // No two neighbours equal: 3, 4, 5, ... wrapping below 250.
    for (int i = 0; i < stretch * 7 % 53; ++i) {
      const auto byte = static_cast<std::uint8_t>(3 + (stretch + i) % 247);
      buffer.push_back(byte);
      expanded.push_back(byte);
    }
    // Then a pair of a value no stretch holds, its count, and a fresh byte.
    const auto value = static_cast<std::uint8_t>(250 + stretch % 5);
    const auto count = static_cast<std::uint8_t>(stretch * 13 % 40);
    buffer.insert(buffer.end(), {value, value, count, 1});
    expanded.insert(expanded.end(), count + 2u, value);
    expanded.push_back(1);
  }
  for (std::size_t piece : {1, 15, 16, 17, 31, 32, 33, 64, 100, 4096}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Expand(buffer, piece), expanded);
  }
}

// The rules a byte at a time, as plainly as they read.
Bytes ExpandPlainly(const Bytes& buffer) {
  Bytes expanded;
  std::size_t at = 0;
  while (at < buffer.size()) {
    expanded.push_back(buffer[at]);
    if (at + 1 < buffer.size() && buffer[at + 1] == buffer[at]) {
      expanded.push_back(buffer[at + 1]);
      if (at + 2 < buffer.size()) expanded.insert(expanded.end(), buffer[at + 2], buffer[at]);
      at += 3;
    } else {
      at += 1;
    }
  }
  return expanded;
}

// Pairs anywhere in 64-byte blocks and across them, as few values make
// them: every piece size must expand as the plain rules do.
TEST(RunExpansion, AgreesWithThePlainRulesOnPairsEverywhere) {
  std::uint32_t state = 3;
  for (const unsigned values : {2u, 3u, 5u, 40u, 256u}) {
    Bytes buffer;
    for (int i = 0; i < 3000; ++i) {
      state = state * 1'103'515'245u + 12'345u;
      buffer.push_back(static_cast<std::uint8_t>((state >> 16) % values));
    }
    const Bytes expanded = ExpandPlainly(buffer);
    for (std::size_t piece : {1, 2, 3, 63, 64, 65, 127, 1000, 4096}) {
      SCOPED_TRACE(::testing::Message() << values << " values, pieces of " << piece);
      EXPECT_EQ(Expand(buffer, piece), expanded);
    }
  }
}

// Runs one after another are taken five at a time while each has at
// most sixteen copies: counts about that bound, runs of one value
// after another, a stretch or a long run among them at every place, and
// pieces that cut them anywhere must expand as the plain rules do.
TEST(RunExpansion, AgreesWithThePlainRulesOnRunsOneAfterAnother) {
  const std::uint8_t counts[] = {0, 1, 13, 14, 15, 16, 255};
  std::uint32_t state = 7;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1'103'515'245u + 12'345u;
    return (state >> 16) % below;
  };
  Bytes buffer;
  for (int token = 0; token < 4000; ++token) {
    if (next(11) == 0) {
      // A stretch of one to three bytes, each unlike the one before.
      const std::size_t length = 1 + next(3);
      for (std::size_t i = 0; i < length; ++i) buffer.push_back(static_cast<std::uint8_t>(100 + 2 * i + next(2)));
      continue;
    }
    const auto value = static_cast<std::uint8_t>(next(3));
    // Mostly short counts, as screens have them.
    const std::uint8_t count = next(4) == 0 ? counts[next(std::size(counts))] : static_cast<std::uint8_t>(next(15));
    buffer.insert(buffer.end(), {value, value, count});
  }
  const Bytes expanded = ExpandPlainly(buffer);
  for (std::size_t piece : {1, 7, 15, 16, 17, 100, 4096, 1 << 20}) {
    SCOPED_TRACE(::testing::Message() << "pieces of " << piece);
    EXPECT_EQ(Expand(buffer, piece), expanded);
  }
}

// Stretches without pairs longer than the expansion gathers, runs that
// together outgrow what it gathers, and stretches ending at a piece's
// last byte: all in order, as the plain rules give them.
TEST(RunExpansion, AgreesWithThePlainRulesOnLongStretchesAndManyRuns) {
  Bytes buffer;
  for (const std::size_t stretch : {511, 512, 513, 700, 5000, 17, 48, 49, 3}) {
    for (std::size_t i = 0; i < stretch; ++i) buffer.push_back(static_cast<std::uint8_t>(i % 2 ? i % 251 : 251 + i % 5));
    for (int run = 0; run < 60; ++run) buffer.insert(buffer.end(), {9, 9, static_cast<std::uint8_t>(run * 37 % 256), 1});
  }
  const Bytes expanded = ExpandPlainly(buffer);
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{5000}, std::size_t{513}, std::size_t{100}}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Expand(buffer, piece), expanded);
  }
}

// The pair ends among 64 bits of "equals the byte before", one bit after
// another as the rules read: a bit ends a pair unless it falls on the count
// after a pair or on the fresh byte after that count.
std::uint64_t PairEndsOneByOne(std::uint64_t repeats) {
  std::uint64_t ends = 0;
  for (int bit = 0; bit < 64; ++bit) {
    const bool count = bit >= 1 && ((ends >> (bit - 1)) & 1) != 0;
    const bool fresh = bit >= 2 && ((ends >> (bit - 2)) & 1) != 0;
    if (((repeats >> bit) & 1) != 0 && !count && !fresh) ends |= std::uint64_t{1} << bit;
  }
  return ends;
}

// A block's pair ends found at once must be those found one by one: runs
// of every length at every phase, and runs one bit apart, whose pairs each
// move those of the run after (the longest such chain spans the block).
TEST(RunExpansion, PairEndsOfABlockAreThoseFoundOneByOne) {
  std::vector<std::uint64_t> masks = {0, ~0ull, 0x5555'5555'5555'5555, 0xAAAA'AAAA'AAAA'AAAA, kEveryThirdBit,
                                      0xB6DB'6DB6'DB6D'B6DB, 0xDDDD'DDDD'DDDD'DDDD, 1ull << 63, 3ull << 62};
  for (unsigned length = 1; length <= 64; ++length) {
    const std::uint64_t run = length == 64 ? ~0ull : (1ull << length) - 1;
    for (unsigned at = 0; at + length <= 64; at += 7) masks.push_back(run << at);
  }
  std::uint64_t state = 11;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t bits = state ^ (state >> 29);
    // Dense masks make long chains, sparse ones lone pairs.
    masks.push_back(i % 3 == 0 ? bits : i % 3 == 1 ? bits | (bits << 1) : bits & (bits >> 3));
  }
  for (const std::uint64_t repeats : masks) {
    EXPECT_EQ(PairEnds(repeats), PairEndsOneByOne(repeats)) << std::hex << repeats;
  }
}

TEST(RunExpansion, LongExpansionsArriveInBoundedPieces) {
  struct Largest : SequenceWriter {
    void Write(std::span<const std::uint8_t> piece) override {
      total += piece.size();
      largest = std::max(largest, piece.size());
    }
    std::size_t total = 0;
    std::size_t largest = 0;
  } reader;
  Bytes buffer;
  for (int i = 0; i < 10000; ++i) buffer.insert(buffer.end(), {7, 7, 255});
  ByteSequence sequence(reader);
  RunExpansion expansion;
  ExpandRuns(buffer, expansion, sequence);
  sequence.Flush();
  EXPECT_EQ(reader.total, 10000u * 257);
  EXPECT_LE(reader.largest, 64u * 1024);
}

TEST(RunExpansion, CopyBytesHandsTheBufferOnUnchanged) {
  Collect collect;
  ByteSequence sequence(collect);
  const Bytes buffer = {5, 5, 9, 0};
  CopyBytes(buffer, sequence);
  sequence.Flush();
  EXPECT_EQ(collect.bytes, buffer);
}

}  // namespace
}  // namespace quillet
