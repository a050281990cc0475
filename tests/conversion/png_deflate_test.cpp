// The deflate that PNG rows go through: whatever bytes it takes, in
// whatever pieces, zlib inflates them back exactly, runs of any length
// and blocks of any mix included; its codes are whole and never longer
// than a block's header can say; it finds the runs that make filtered
// rows small, as well as zlib's own search for them does; and the sums that
// end the stream and each chunk are zlib's.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "conversion/png/adler32.h"
#include "conversion/png/crc32.h"
#include "conversion/png/huffman_code.h"
#include "conversion/png/run_deflater.h"
#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

Bytes Deflate(const Bytes& bytes, std::size_t piece, RunDeflater::Scan scan = RunDeflater::Scan::Widest) {
  RunDeflater deflater(scan);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    deflater.Put(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
  }
  deflater.Finish();
  return deflater.output();
}

// Raw deflate data inflated by zlib; nullopt when zlib refuses it or it
// does not end where its last block does.
std::optional<Bytes> Inflate(const Bytes& deflated) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
  Bytes inflated(1 << 16);
  stream.next_in = const_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());
  int result = Z_OK;
  while (result == Z_OK) {
    if (stream.total_out == inflated.size()) inflated.resize(2 * inflated.size());
    stream.next_out = inflated.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(inflated.size() - stream.total_out);
    result = inflate(&stream, Z_NO_FLUSH);
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflated.resize(stream.total_out);
  inflateEnd(&stream);
  if (!whole) return std::nullopt;
  return inflated;
}

Bytes Noise(std::size_t size, unsigned seed, unsigned spread = 256) {
  std::mt19937 noise(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(noise() % spread);
  return bytes;
}

Bytes RunOf(std::size_t length, std::uint8_t byte = 7) { return Bytes(length, byte); }

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Filtered rows of a screen: stretches of one difference between noisy
// ones, the runs of every length the encoder must split and count.
Bytes ScreenLikeRows(std::size_t size) {
  std::mt19937 noise(17);
  Bytes bytes;
  while (bytes.size() < size) {
    const std::size_t stretch = 1 + noise() % 700;
    if (noise() % 3 == 0) {
      for (std::size_t i = 0; i < stretch; ++i) bytes.push_back(static_cast<std::uint8_t>(noise() % 9));
    } else {
      bytes.insert(bytes.end(), stretch, static_cast<std::uint8_t>(noise() % 5));
    }
  }
  bytes.resize(size);
  return bytes;
}

TEST(RunDeflater, ZlibInflatesExactlyWhatItTook) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  Bytes every_byte(256);
  std::iota(every_byte.begin(), every_byte.end(), 0);
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one byte", {42}},
      {"two equal bytes", RunOf(2)},
      {"runs around the longest a symbol can say",
       Joined({RunOf(3, 1), {0}, RunOf(4, 1), {0}, RunOf(257, 2), {0}, RunOf(258, 3), {0}, RunOf(259, 4), {0}, RunOf(260, 5), {0},
               RunOf(261, 6), {0}, RunOf(516, 7), {0}, RunOf(517, 8)})},
      {"a megabyte of one byte", RunOf(1 << 20, 0)},
      {"every byte once", every_byte},
      {"noise over many blocks", Noise(300'000, 1)},
      {"noise of two values", Noise(200'000, 2, 2)},
      {"filtered rows of a screen", ScreenLikeRows(2'000'000)},
  };
  for (const Case& test : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{5761}, std::size_t{1} << 30}) {
      if (piece == 1 && test.bytes.size() > 300'000) continue;
      SCOPED_TRACE(test.name + ", in pieces of " + std::to_string(piece));
      EXPECT_EQ(Inflate(Deflate(test.bytes, piece)), test.bytes);
    }
  }
}

// The scan 32 bytes at a time must find the runs the scan by eight finds,
// and so give the same bytes: runs that start at every offset of a vector
// and end in the next, pieces that end a byte or two into a run, and blocks
// that fill up mid-vector.
TEST(RunDeflater, ScansOfEveryWidthGiveTheSameBytes) {
  Bytes runs_at_every_offset;
  std::mt19937 noise(11);
  for (std::size_t offset = 0; offset < 70; ++offset) {
    const Bytes before = Noise(offset, static_cast<unsigned>(offset) + 100);
    runs_at_every_offset.insert(runs_at_every_offset.end(), before.begin(), before.end());
    runs_at_every_offset.insert(runs_at_every_offset.end(), 1 + noise() % 5, static_cast<std::uint8_t>(noise()));
  }
  for (const std::size_t piece : {1, 33, 34, 35, 5761}) {
    SCOPED_TRACE("in pieces of " + std::to_string(piece));
    EXPECT_EQ(Deflate(runs_at_every_offset, piece),
              Deflate(runs_at_every_offset, piece, RunDeflater::Scan::ByEight));
  }
  const Bytes noise_then_rows = Joined({Noise(100'003, 4), ScreenLikeRows(300'000), Noise(70'001, 6, 3)});
  EXPECT_EQ(Deflate(noise_then_rows, 5761), Deflate(noise_then_rows, 5761, RunDeflater::Scan::ByEight));
}

// zlib's own encoder of runs of the byte before, at its most thorough, on
// the same bytes: ours must not come out more than a hair larger.
std::size_t ZlibRunSize(const Bytes& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_RLE);
  Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  const std::size_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

TEST(RunDeflater, FindsTheRunsAsZlibDoes) {
  const Bytes rows = ScreenLikeRows(2'000'000);
  EXPECT_LE(Deflate(rows, 5761).size(), ZlibRunSize(rows) * 101 / 100);
  EXPECT_LT(Deflate(RunOf(1 << 20), 5761).size(), 2'000u) << "a run costs bits, not bytes";
  const Bytes noise = Noise(300'000, 3);
  EXPECT_LE(Deflate(noise, 5761).size(), noise.size() * 101 / 100) << "noise barely grows";
}

// Whether `lengths` describe a whole code: every string of bits starts
// exactly one code, which is what a reader of the codes checks.
bool Whole(const std::vector<std::uint8_t>& lengths, unsigned longest) {
  std::uint64_t room = 0;
  for (const std::uint8_t length : lengths) {
    if (length > longest) return false;
    if (length > 0) room += std::uint64_t{1} << (longest - length);
  }
  return room == std::uint64_t{1} << longest;
}

TEST(HuffmanLengths, GivesWholeCodesNoLongerThanAllowed) {
  // Fibonacci counts make the deepest trees: 30 symbols would need 29
  // bits unlimited.
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  std::mt19937 noise(9);
  std::vector<std::uint32_t> skewed(286);
  for (std::uint32_t& count : skewed) count = noise() % 4 == 0 ? 0 : 1u << (noise() % 20);
  struct Case {
    std::string name;
    std::vector<std::uint32_t> counts;
    unsigned longest;
  };
  const std::vector<Case> cases = {
      {"fibonacci within 15 bits", fibonacci, 15},
      {"fibonacci within 7 bits", std::vector<std::uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
      {"skewed counts of 286 symbols", skewed, 15},
      {"two symbols", {0, 5, 0, 1}, 15},
      {"all alike", std::vector<std::uint32_t>(256, 3), 15},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::uint8_t> lengths(test.counts.size());
    HuffmanLengths(test.counts, test.longest, lengths);
    EXPECT_TRUE(Whole(lengths, test.longest));
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      EXPECT_EQ(lengths[symbol] == 0, test.counts[symbol] == 0) << "symbol " << symbol;
    }
  }
  std::vector<std::uint8_t> lengths(8);
  HuffmanLengths(std::vector<std::uint32_t>{0, 0, 9, 0, 0, 0, 0, 0}, 15, lengths);
  EXPECT_EQ(lengths, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 0})) << "a lone symbol still takes a bit";
  std::vector<std::uint8_t> all_alike(256);
  HuffmanLengths(std::vector<std::uint32_t>(256, 3), 15, all_alike);
  EXPECT_EQ(all_alike, std::vector<std::uint8_t>(256, 8)) << "the shortest code for equal counts";
}

// The vector sum works in stretches of 32 bytes between reductions: the
// lengths around those, a sum carried on from an earlier one, and bytes of
// 255 over many stretches, where its sums come nearest to overflowing.
TEST(Adler32, IsZlibsSumForEveryLengthAndStart) {
  const Bytes noise = Noise(40'000, 5);
  const Bytes highest = RunOf(40'000, 255);
  for (const Bytes* bytes : {&noise, &highest}) {
    for (const std::size_t length : {0, 1, 31, 32, 33, 63, 64, 5535, 5536, 5552, 5553, 11'104, 40'000}) {
      for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x1234ABCDu}) {
        const auto piece = std::span(*bytes).first(static_cast<std::size_t>(length));
        SCOPED_TRACE("length " + std::to_string(length) + ", from " + std::to_string(start));
        EXPECT_EQ(Adler32(start, piece), adler32(start, piece.data(), static_cast<uInt>(piece.size())));
      }
    }
  }
}

// The folded CRC takes 16 bytes at a time from 32 on, four lanes of them
// from 64 on, zlib's the rest: the lengths around those, CRCs carried on from earlier ones, and bytes
// all ones, as well as noise.
TEST(Crc32, IsZlibsForEveryLengthAndStart) {
  const Bytes noise = Noise(40'000, 8);
  const Bytes highest = RunOf(40'000, 255);
  for (const Bytes* bytes : {&noise, &highest}) {
    for (const std::size_t length :
         {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 81, 127, 128, 129, 1000, 40'000}) {
      for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x1234ABCDu}) {
        const auto piece = std::span(*bytes).first(length);
        SCOPED_TRACE("length " + std::to_string(length) + ", from " + std::to_string(start));
        EXPECT_EQ(Crc32(start, piece), crc32(start, piece.data(), static_cast<uInt>(piece.size())));
      }
    }
  }
}

}  // namespace
}  // namespace quillet
