#include "conversion/pixels/pixel_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "conversion/pixels/chroma_pairs_in_vectors.h"
#include "conversion/pixels/chroma_store.h"
#include "conversion/pixels/chroma_writer.h"
#include "conversion/pixels/grey_pixels.h"
#include "conversion/pixels/grey_shuffles.h"
#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

// The writer's output for `sequence`, handed over in pieces of `piece_size`.
Bytes Write(ColourMode mode, std::uint32_t width, const Bytes& sequence, std::size_t piece_size) {
  testing::MemoryOutput output;
  ByteSink sink(output, 64);
  PixelWriter writer(PageHeader{width, 1, mode, false}, sink);
  for (std::size_t at = 0; at < sequence.size(); at += piece_size) {
    writer.Write(std::span(sequence.data() + at, std::min(piece_size, sequence.size() - at)));
  }
  sink.Flush();
  return output.written;
}

Bytes Grey(std::initializer_list<int> levels) {
  Bytes pixels;
  for (int level : levels) pixels.insert(pixels.end(), 3, static_cast<std::uint8_t>(level));
  return pixels;
}

struct WriterCase {
  const char* name;
  ColourMode mode;
  std::uint32_t width;
  Bytes sequence;
  Bytes pixels;
};

TEST(PixelWriters, EveryModeAtWidthsZeroOneOddAndEven) {
  const std::vector<WriterCase> cases = {
      {"direct copies", ColourMode::Direct, 2, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"direct width 0", ColourMode::Direct, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"grey8 triples", ColourMode::Grey8, 1, {10, 200}, Grey({10, 200})},
      {"grey8 odd width", ColourMode::Grey8, 3, {10, 200}, Grey({10, 200})},
      {"grey8 width 0 copies", ColourMode::Grey8, 0, {10, 200}, {10, 200}},
      {"grey4 even width", ColourMode::Grey4, 4, {0x3C, 0xF0}, Grey({48, 192, 240, 0})},
      {"grey4 odd width drops nothing", ColourMode::Grey4, 3, {0x3C, 0xF0}, Grey({48, 192, 240, 0})},
      {"grey4 width 1", ColourMode::Grey4, 1, {0x1F}, Grey({16, 240})},
      {"grey4 width 0 copies", ColourMode::Grey4, 0, {0x3C, 0xF0}, {0x3C, 0xF0}},
      {"grey2 even width", ColourMode::Grey2, 4, {0xE4}, Grey({192, 128, 64, 0})},
      {"grey2 width 3 drops the last field", ColourMode::Grey2, 3, {0xE4, 0x40}, Grey({192, 128, 64, 64, 0, 0})},
      {"grey2 width 5", ColourMode::Grey2, 5, {0xE4, 0x40, 0x80}, Grey({192, 128, 64, 0, 64, 128, 0, 0, 0})},
      {"grey2 width 1 takes the top field", ColourMode::Grey2, 1, {0xFF, 0x40}, Grey({192, 64})},
      {"grey2 width 0 copies", ColourMode::Grey2, 0, {0xE4}, {0xE4}},
      {"chroma neutral", ColourMode::Chroma420, 2, {100, 128, 128, 110, 120, 130}, Grey({100, 110, 120, 130})},
      {"chroma odd row reuses the pair",
       ColourMode::Chroma420, 2, {100, 90, 240, 50, 60, 70},
       {255, 33, 32, 207, 0, 0, 217, 0, 0, 227, 3, 2}},
      {"chroma width 3 stores column 2 for the odd row",
       ColourMode::Chroma420, 3, {10, 128, 128, 20, 30, 128, 255, 40, 50, 60},
       {10, 10, 10, 20, 20, 20, 208, 0, 30, 40, 40, 40, 50, 50, 50, 238, 0, 60}},
      {"chroma width 1", ColourMode::Chroma420, 1, {100, 128, 228, 50, 60, 128, 128},
       {240, 28, 100, 190, 0, 50, 60, 60, 60}},
      {"chroma incomplete group after Y", ColourMode::Chroma420, 2, {100, 128, 128, 110, 120, 130, 140},
       Grey({100, 110, 120, 130})},
      {"chroma incomplete group after U", ColourMode::Chroma420, 4, {100, 128, 128, 110, 120, 128},
       Grey({100, 110})},
      {"chroma width 0 copies", ColourMode::Chroma420, 0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Write(c.mode, c.width, c.sequence, 1 << 16), c.pixels);
    EXPECT_EQ(Write(c.mode, c.width, c.sequence, 1), c.pixels) << "state must carry across pieces";
  }
}

// Every byte value, at every offset from a 16-byte boundary, through the
// shuffles and through Store's mix of shuffles and table, against the
// table a byte at a time; the shuffles write nothing past the pixels.
template <typename Pixels, unsigned kFieldBits>
void ExpectShufflesGiveTheTablesPixels() {
  Bytes bytes(300);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  constexpr std::uint8_t kUntouched = 0xA5;
  for (std::size_t offset = 0; offset < kShuffledGreyBytes; ++offset) {
    const std::uint8_t* from = bytes.data() + offset;
    const std::size_t blocks = (bytes.size() - offset) / kShuffledGreyBytes;
    const std::size_t count = blocks * kShuffledGreyBytes;
    Bytes table(count * Pixels::kBytes + sizeof(Pixels::kTable[0]), kUntouched);
    Pixels::StoreByTable(from, count, table.data());
    table.resize(count * Pixels::kBytes);
    Bytes shuffled(count * Pixels::kBytes + 64, kUntouched);
    ShuffledGreyPixels<kFieldBits>(from, count, shuffled.data());
    ASSERT_TRUE(std::all_of(shuffled.begin() + static_cast<std::ptrdiff_t>(table.size()), shuffled.end(),
                            [](std::uint8_t byte) { return byte == kUntouched; }))
        << "offset " << offset;
    shuffled.resize(table.size());
    ASSERT_EQ(shuffled, table) << "offset " << offset;
    // Store takes whole blocks by shuffles and the rest by table.
    for (const std::size_t some : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                                   std::size_t{17}, std::size_t{47}, count}) {
      Bytes stored(some * Pixels::kBytes + sizeof(Pixels::kTable[0]), kUntouched);
      Pixels::Store(from, some, stored.data());
      stored.resize(some * Pixels::kBytes);
      ASSERT_TRUE(std::equal(stored.begin(), stored.end(), table.begin())) << "offset " << offset << ", " << some;
    }
  }
}

TEST(GreyShuffles, GiveTheTablesPixelsForEveryByte) {
  ExpectShufflesGiveTheTablesPixels<Grey8Pixels, 8>();
  ExpectShufflesGiveTheTablesPixels<Grey4Pixels, 4>();
  ExpectShufflesGiveTheTablesPixels<Grey2Pixels, 2>();
}

TEST(ChromaToPixel, RoundsEachStepInDoublePrecisionAndTruncates) {
  struct Case {
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 3> pixel;
  };
  const Case cases[] = {
      {255, 255, 255, {255, 120, 255}},
      {0, 0, 0, {0, 135, 0}},
      {128, 128, 128, {128, 128, 128}},
      // 203 in exact arithmetic; 202.99999999999997 in the order written.
      {240, 28, 228, {255, 202, 62}},
      {100, 90, 240, {255, 33, 32}},
      {0, 129, 127, {0, 0, 1}},  // -1.402 truncates toward zero to 0 before clamping
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChromaToPixel(c.y, c.u, c.v), c.pixel) << int(c.y) << " " << int(c.u) << " " << int(c.v);
  }
}

TEST(ChromaStore, LoadsWhatAnEvenRowStored) {
  ChromaStore store;
  const ChromaPair a = ChromaPair::Of(1, 2), b = ChromaPair::Of(3, 4);
  const ChromaPair stored[] = {a, a, b, b, a};
  // Equal neighbours share a run: a run ends where the next one starts.
  const std::uint64_t run_ends[] = {2, 2, 4, 4, std::uint64_t{1} << 32};
  for (std::uint32_t index = 0; index < 5; ++index) store.Store(index, stored[index]);
  store.Rewind();
  std::uint64_t run_end = 0;
  for (std::uint32_t index = 0; index < 5; ++index) {
    EXPECT_EQ(store.Load(index, run_end), stored[index]) << index;
    EXPECT_EQ(run_end, run_ends[index]) << index;
  }
  store.Rewind();
  EXPECT_EQ(store.Load(2, run_end), b);
  EXPECT_EQ(store.Load(4, run_end), a);
  store.Clear();
  store.Store(0, ChromaPair::Of(9, 9));
  store.Rewind();
  EXPECT_EQ(store.Load(3, run_end), ChromaPair::Of(9, 9));
}

// A screen's rows keep each pair, whole, at its index, in memory that
// grows with the pairs stored, not with the width claimed; wider rows
// keep runs.
TEST(ChromaStore, KeepsTheRowsOfScreensPairByPair) {
  std::uint8_t exact_u = 0, exact_v = 0;
  while (!ChromaPair::Of(exact_u, exact_v).by_formula) {
    if (++exact_v == 0) ++exact_u;
  }
  ChromaStore store;
  store.SizeFor(2 * kPairsKeptOneByOne + 1);
  EXPECT_FALSE(store.kept_one_by_one());
  store.SizeFor(2 * kPairsKeptOneByOne);
  ASSERT_TRUE(store.kept_one_by_one());
  store.Store(0, ChromaPair::Of(1, 2));
  EXPECT_LT(store.reached(), 100u);
  store.SizeFor(9);
  ASSERT_TRUE(store.kept_one_by_one());
  EXPECT_EQ(store.reached(), 0u);
  const ChromaPair a = ChromaPair::Of(1, 2), b = ChromaPair::Of(3, 4), exact = ChromaPair::Of(exact_u, exact_v);
  const ChromaPair stored[] = {a, a, b, exact, a};
  for (std::uint32_t index = 0; index < 5; ++index) store.Store(index, stored[index]);
  store.Rewind();
  std::uint64_t run_end = 0;
  for (std::uint32_t index = 0; index < 5; ++index) {
    const ChromaPair& loaded = store.Load(index, run_end);
    EXPECT_EQ(loaded, stored[index]) << index;
    EXPECT_EQ(loaded.by_formula, stored[index].by_formula) << index;
    EXPECT_EQ(loaded.raise, stored[index].raise) << index;
    EXPECT_EQ(loaded.lower, stored[index].lower) << index;
    EXPECT_EQ(run_end, index + 1);
  }
  const ChromaStore::PairWords words = store.one_by_one();
  EXPECT_EQ(words.chroma[3], exact_u | exact_v << 8 | 1u << 16);
  EXPECT_EQ(words.raise[2], b.raise);
  // Beyond the row: zero chroma, and no run after it.
  EXPECT_EQ(store.Load(5, run_end), ChromaPair::Of(0, 0));
  EXPECT_EQ(run_end, std::uint64_t{1} << 32);
}

// Spilled runs kept in memory, or refused from `fail_after` appends on.
class MemorySpill : public Spill {
 public:
  bool Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset) override {
    if (appends++ >= fail_after) return false;
    offset = kept.size();
    kept.insert(kept.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > kept.size() || into.size() > kept.size() - offset) return false;
    std::copy_n(kept.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  }
  Bytes kept;
  std::size_t appends = 0;
  std::size_t fail_after = SIZE_MAX;
};

// Pairs that change at most column pairs and repeat at some.
std::vector<ChromaPair> PairsOfARow(std::uint32_t count) {
  std::vector<ChromaPair> pairs;
  for (std::uint32_t index = 0; index < count; ++index) {
    const auto value = static_cast<std::uint8_t>(index % 7 == 3 ? index - 1 : index);
    pairs.push_back(ChromaPair::Of(value, static_cast<std::uint8_t>(value * 3)));
  }
  return pairs;
}

TEST(ChromaStore, ReadsSpilledRunsBackInOrderAcrossRows) {
  MemorySpill spill;
  ChromaStore store(&spill, 4);
  for (const std::uint32_t pairs : {23u, 4u, 9u}) {
    SCOPED_TRACE(pairs);
    const std::vector<ChromaPair> stored = PairsOfARow(pairs);
    store.Clear();
    for (std::uint32_t index = 0; index < pairs; ++index) store.Store(index, stored[index]);
    store.Rewind();
    std::uint64_t run_end = 0;
    for (std::uint32_t index = 0; index < pairs; ++index) {
      ASSERT_EQ(store.Load(index, run_end), stored[index]) << index;
      EXPECT_GT(run_end, index);
      // A run claims no pair that differs from its own.
      for (std::uint64_t later = index + 1; later < std::min<std::uint64_t>(run_end, pairs); ++later) {
        EXPECT_EQ(stored[later], stored[index]) << index << " runs to " << run_end;
      }
    }
    // Beyond the row's last pair the last run goes on.
    EXPECT_EQ(store.Load(pairs + 5, run_end), stored.back());
    EXPECT_EQ(run_end, std::uint64_t{1} << 32);
  }
  EXPECT_FALSE(store.failed());
  EXPECT_GT(spill.appends, 4u) << "the rows of 23 and 9 pairs must have spilled";
}

TEST(ChromaStore, ASpillThatFailsIsReported) {
  MemorySpill spill;
  spill.fail_after = 1;
  ChromaStore store(&spill, 2);
  const std::vector<ChromaPair> stored = PairsOfARow(12);
  for (std::uint32_t index = 0; index < stored.size(); ++index) store.Store(index, stored[index]);
  EXPECT_TRUE(store.failed());
  store.Rewind();
  std::uint64_t run_end = 0;
  for (std::uint32_t index = 0; index < stored.size(); index += 3) store.Load(index, run_end);
  EXPECT_TRUE(store.failed());
}

// How WriteChroma below writes: in pieces of `piece_size`, with
// `held_runs` runs of chroma in memory and the rest spilled, rows of up to
// `pairs_one_by_one` pairs kept one by one, and pairs as many at a time as
// `pairs_at_a_time` says and the processor allows.
struct ChromaWriting {
  std::size_t piece_size = SIZE_MAX;
  std::size_t held_runs = SIZE_MAX;
  std::uint32_t pairs_one_by_one = kPairsKeptOneByOne;
  PairsAtATime pairs_at_a_time = PairsAtATime::Sixteen;
};

Bytes WriteChroma(const Bytes& sequence, std::uint32_t width, const ChromaWriting& how, MemorySpill& spill) {
  testing::MemoryOutput output;
  // Room for sixteen pairs' 96 bytes at once, ending at changing places.
  ByteSink sink(output, 1000);
  Chroma420Row row{.store = ChromaStore(&spill, how.held_runs, how.pairs_one_by_one),
                   .pairs_at_a_time = std::min(how.pairs_at_a_time, PairsAtATimeOfProcessor())};
  for (std::size_t at = 0; at < sequence.size(); at += how.piece_size) {
    WriteChroma420(std::span(sequence.data() + at, std::min(how.piece_size, sequence.size() - at)), sink, width, row);
  }
  sink.Flush();
  EXPECT_FALSE(row.store.failed());
  return output.written;
}

// The ways of laying out several pairs at once that this processor has.
std::vector<PairsAtATime> VectorWays() {
  std::vector<PairsAtATime> ways;
  if (ProcessorLaysOutEightPairs()) ways.push_back(PairsAtATime::Eight);
  if (ProcessorLaysOutSixteenPairs()) ways.push_back(PairsAtATime::Sixteen);
  return ways;
}

const char* NameOf(PairsAtATime way) { return way == PairsAtATime::Eight ? "eight at a time" : "sixteen at a time"; }

// Every way of writing with `pieces` pieces and `held_runs` runs held,
// with rows kept one by one and as runs, must give the bytes of one pair
// at a time from runs; how many of them do not.
int WaysThatDiffer(const Bytes& sequence, std::uint32_t width, std::size_t piece_size, std::size_t held_runs) {
  MemorySpill spill_of_reference;
  const Bytes one_at_a_time = WriteChroma(
      sequence, width, {piece_size, held_runs, 0, PairsAtATime::One}, spill_of_reference);
  int differing = 0;
  for (const std::uint32_t pairs_one_by_one : {kPairsKeptOneByOne, 0u}) {
    std::vector<PairsAtATime> ways = VectorWays();
    if (pairs_one_by_one != 0) ways.push_back(PairsAtATime::One);
    for (const PairsAtATime way : ways) {
      MemorySpill spill;
      if (WriteChroma(sequence, width, {piece_size, held_runs, pairs_one_by_one, way}, spill) == one_at_a_time) continue;
      ++differing;
      ADD_FAILURE() << (way == PairsAtATime::One ? "one at a time" : NameOf(way))
                    << (pairs_one_by_one != 0 ? ", kept one by one" : ", kept as runs");
    }
  }
  return differing;
}

TEST(ChromaWriter, SpilledChromaGivesTheSameRowsAsChromaHeldInMemory) {
  Bytes sequence = testing::Ramp(6000);
  // Stretches of one chroma, so that runs hold several pairs.
  for (std::size_t at = 1000; at < 3000; ++at) sequence[at] = static_cast<std::uint8_t>(at / 40);
  for (const std::uint32_t width : {1u, 2u, 7u, 64u, 301u, 1000u}) {
    SCOPED_TRACE(width);
    MemorySpill unused;
    const Bytes held = WriteChroma(sequence, width, {.piece_size = 1 << 16, .pairs_one_by_one = 0}, unused);
    ASSERT_EQ(unused.appends, 0u);
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 16}) {
      MemorySpill spill;
      EXPECT_EQ(WriteChroma(sequence, width, {.piece_size = piece_size, .held_runs = 3, .pairs_one_by_one = 0}, spill),
                held)
          << "pieces of " << piece_size;
      if (width >= 64) {
        EXPECT_GT(spill.appends, 0u);
      }
    }
  }
}

// Several pairs at a time the writer works an even row's chroma out in
// vector registers and lays the odd row out from the stored runs: every
// luma with every chroma, in an even row and in the odd row after it, at
// every place among eight and sixteen pairs, must give the bytes of one
// pair at a time, whose bytes are the formula's (above).
TEST(ChromaWriter, PairsInVectorsGiveTheBytesOfOneAtATimeForEveryLumaAndChroma) {
  if (VectorWays().empty()) GTEST_SKIP() << "this processor lays out one pair at a time";
  // A row's first eight pairs go one at a time; a V for each pair after.
  constexpr unsigned kLeadingPairs = 8;
  constexpr std::uint32_t kWidth = 2 * (kLeadingPairs + 256);
  int failures = 0;
  for (unsigned u = 0; u < 256 && failures < 3; ++u) {
    Bytes sequence;
    // Over 128 rows, each V meets every luma once.
    for (unsigned row_pair = 0; row_pair < 128; ++row_pair) {
      const auto luma = [row_pair](unsigned pair) { return static_cast<std::uint8_t>(2 * row_pair + pair); };
      for (unsigned pair = 0; pair < kLeadingPairs + 256; ++pair) {
        const auto v = static_cast<std::uint8_t>(pair - kLeadingPairs);
        sequence.insert(sequence.end(),
                        {luma(v), static_cast<std::uint8_t>(u), v, static_cast<std::uint8_t>(luma(v) + 1)});
      }
      for (unsigned pair = 0; pair < kLeadingPairs + 256; ++pair) {
        const auto v = static_cast<std::uint8_t>(pair - kLeadingPairs);
        sequence.insert(sequence.end(), {static_cast<std::uint8_t>(luma(v) + 1), luma(v)});
      }
    }
    SCOPED_TRACE(::testing::Message() << "U " << u);
    failures += WaysThatDiffer(sequence, kWidth, sequence.size(), SIZE_MAX);
  }
}

// An odd row takes eight or sixteen pairs from one run, from runs of a
// pair each, or gathers them from runs of several; a pair that needs the
// formula may stand anywhere among them, and pieces, row ends and spilled
// runs may cut them anywhere.
TEST(ChromaWriter, PairsInVectorsGiveTheBytesOfOneAtATimeForEveryShapeOfRuns) {
  if (VectorWays().empty()) GTEST_SKIP() << "this processor lays out one pair at a time";
  std::uint8_t exact_u = 0, exact_v = 0;
  while (!ChromaPair::Of(exact_u, exact_v).by_formula) {
    if (++exact_v == 0) ++exact_u;
  }
  // Runs of pairs of random lengths in the even rows, each with a chroma
  // unlike the run's before it, from a palette so that chroma comes back
  // at any distance; in every other even row one run in five takes a
  // chroma that only the formula places.
  const unsigned run_lengths[] = {1, 1, 1, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 20, 33};
  const std::array<std::array<std::uint8_t, 2>, 4> palette = {{{90, 200}, {91, 200}, {200, 30}, {17, 128}}};
  std::mt19937 random(17);
  for (const std::uint32_t width : {17u, 64u, 301u, 1000u}) {
    Bytes sequence;
    for (unsigned row = 0; row < 13; ++row) {
      if (row % 2 == 1) {
        for (std::uint32_t column = 0; column < width; ++column) sequence.push_back(static_cast<std::uint8_t>(column * 7 + row));
        continue;
      }
      const bool with_formula = row % 4 == 0;
      std::size_t colour = 0;
      unsigned left = 0;
      bool exact = false;
      for (std::uint32_t column = 0; column < width; column += 2) {
        if (left == 0) {
          left = run_lengths[random() % std::size(run_lengths)];
          colour = (colour + 1 + random() % (palette.size() - 1)) % palette.size();
          exact = with_formula && random() % 5 == 0;
        }
        --left;
        const auto u = exact ? exact_u : palette[colour][0];
        const auto v = exact ? exact_v : palette[colour][1];
        sequence.insert(sequence.end(), {static_cast<std::uint8_t>(column * 5 + row), u, v});
        if (column + 1 < width) sequence.push_back(static_cast<std::uint8_t>(255 - column));
      }
    }
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{7}, std::size_t{33}, sequence.size()}) {
      for (const std::size_t held_runs : {SIZE_MAX, std::size_t{3}}) {
        SCOPED_TRACE(::testing::Message() << "width " << width << ", pieces of " << piece_size << ", runs held "
                                          << held_runs);
        WaysThatDiffer(sequence, width, piece_size, held_runs);
      }
    }
  }
}

// The writer works a pair's chroma out once and adds it to each luma, one
// pixel at a time or two side by side; the double-precision formula stays
// the definition, so every (Y, U, V) must give its bytes either way.
TEST(ChromaPair, GivesTheFormulasBytesForEveryLumaAndChroma) {
  std::uint64_t mismatches = 0;
  for (unsigned u = 0; u < 256; ++u) {
    for (unsigned v = 0; v < 256; ++v) {
      const ChromaPair pair = ChromaPair::Of(static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v));
      for (unsigned y = 0; y < 256; ++y) {
        const auto luma = static_cast<std::uint8_t>(y);
        const std::array<std::uint8_t, 3> pixel = ChromaToPixel(luma, pair.u, pair.v);
        // Each luma is the first and the second of a pair of pixels once.
        const std::uint64_t pixels = ChromaPixelPair(luma, static_cast<std::uint8_t>(255 - y), pair);
        const std::uint64_t pixel_bytes = pixel[0] | (std::uint64_t{pixel[1]} << 8) | (std::uint64_t{pixel[2]} << 16);
        if (ChromaPixel(luma, pair) == pixel && (pixels & 0xFFFFFF) == pixel_bytes &&
            (ChromaPixelPair(static_cast<std::uint8_t>(255 - y), luma, pair) >> 24) == pixel_bytes) {
          continue;
        }
        if (++mismatches <= 5) ADD_FAILURE() << "Y " << y << " U " << u << " V " << v;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace quillet
