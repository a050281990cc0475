// The PNG encoder on pictures made for it: every row must come out under
// the filter a plain model of the choice picks, filtered as the model
// filters it, in chunks whose lengths and CRCs hold, and decode with
// libpng to exactly the picture given. An output that fails at any byte
// makes the encoder report failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "conversion/png/idat_stream.h"
#include "conversion/png/png_picture.h"
#include "conversion/png/png_row_filter.h"
#include "conversion/png/png_writer.h"
#include "tests/support/capture_pages.h"
#include "tests/support/png_files.h"
#include "tests/support/temp_dir.h"

namespace quillet {
namespace {

using testing::Bytes;
using Rows = std::vector<Bytes>;  // top row first; red, green, blue

// Bytes from one pixel to the next: the model below looks this many bytes back for its left
// neighbour, so red is predicted from red and never from blue.
constexpr std::size_t kPixel = 3;

// The picture as a bitmap holds it: bottom row first, blue, green, red.
Bytes BitmapOrder(const Rows& rows) {
  Bytes bytes;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // Reads each pixel back to front, so 10, 20, 30 goes in as 30, 20, 10. The row length must be
    // a multiple of three, or the last read runs past the row.
    for (std::size_t i = 0; i < row->size(); i += kPixel) bytes.insert(bytes.end(), {(*row)[i + 2], (*row)[i + 1], (*row)[i]});
  }
  return bytes;
}

// Unlike BitmapOrder this keeps the top row first and only turns the colours within each pixel,
// the order in which the decoded picture is compared. It takes the width from the first row, so
// `rows` must not be empty.
testing::Picture PictureOf(const Rows& rows) {
  Bytes pixels;
  for (const Bytes& row : rows) {
    for (std::size_t i = 0; i < row.size(); i += kPixel) pixels.insert(pixels.end(), {row[i + 2], row[i + 1], row[i]});
  }
  return {static_cast<std::uint32_t>(rows[0].size() / kPixel), static_cast<std::uint32_t>(rows.size()), pixels};
}

// Feeds the picture to the encoder, like the conversion does; returns
// what WritePng does.
bool Encode(const Rows& rows, ByteOutput& png) {
  // The width comes from the first row alone: rows of another length would not match the size
  // announced here.
  PngPicture picture(static_cast<std::uint32_t>(rows[0].size() / kPixel), static_cast<std::uint32_t>(rows.size()));
  EXPECT_TRUE(picture.Store(BitmapOrder(rows)));
  EXPECT_EQ(picture.Finish(), PictureCheck::Ready);
  // The result goes back unchecked, because the test of failing outputs expects false where the
  // overload below expects true.
  return WritePng(picture, png);
}

Bytes Encode(const Rows& rows) {
  testing::MemoryOutput png;
  EXPECT_TRUE(Encode(rows, png));
  return png.written;
}

// The plain model: each filter byte by byte, then the one whose
// differences, read as signed bytes, have the least sum of magnitudes; the
// lower number on a tie.
Bytes Filtered(PngFilter filter, const Bytes& row, const Bytes& above) {
  // `above` must be as long as `row`; for the top row the caller passes zeros.
  Bytes out(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The first pixel has no left neighbour, and zero stands in for it here and for the corner
    // below.
    const int left = i >= kPixel ? row[i - kPixel] : 0;
    const int up = above[i];
    const int corner = i >= kPixel ? above[i - kPixel] : 0;
    int predicted = 0;
    switch (filter) {
      case PngFilter::None: predicted = 0; break;
      case PngFilter::Sub: predicted = left; break;
      case PngFilter::Up: predicted = up; break;
      // Added as ints, so the sum keeps its ninth bit: 200 and 100 predict 150, where a sum cut to
      // a byte, 44, would predict 22.
      case PngFilter::Average: predicted = (left + up) / 2; break;
      case PngFilter::Paeth: {
        const int estimate = left + up - corner;
        const int to_left = std::abs(estimate - left);
        const int to_up = std::abs(estimate - up);
        const int to_corner = std::abs(estimate - corner);
        // The order of the tests settles ties: left, then up, then corner. With left 10, up 16 and
        // corner 12 the estimate is 14, the distances are 4, 2 and 2, and up wins over the corner.
        predicted = to_left <= to_up && to_left <= to_corner ? left : to_up <= to_corner ? up : corner;
        break;
      }
    }
    // The cast wraps modulo 256: 5 less a prediction of 10 is stored as 251, which the sum of
    // magnitudes reads back as -5.
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
  return out;
}

Bytes ModelIdatData(const Rows& rows) {
  Bytes data;
  Bytes above(rows[0].size(), 0);
  for (const Bytes& row : rows) {
    // Empty until filter 0 has been tried, so the first candidate is taken whatever its sum.
    std::optional<Bytes> best;
    int best_filter = 0;
    long least = 0;
    for (int filter = 0; filter <= 4; ++filter) {
      const Bytes filtered = Filtered(static_cast<PngFilter>(filter), row, above);
      long sum = 0;
      // The cast to a signed byte has to come before abs: 251 then counts 5 and 128 counts 128.
      // Without it, small negative differences would look like large ones.
      for (const std::uint8_t byte : filtered) sum += std::abs(static_cast<int>(static_cast<std::int8_t>(byte)));
      // Strictly less, so that a later filter with an equal sum does not displace an earlier one.
      if (!best || sum < least) {
        best = filtered;
        best_filter = filter;
        least = sum;
      }
    }
    // The row's filter number goes before its bytes, so each row takes one byte more than its
    // pixels.
    data.push_back(static_cast<std::uint8_t>(best_filter));
    data.insert(data.end(), best->begin(), best->end());
    // The next row is predicted from this row's own bytes, not from its filtered ones, since a
    // decoder has restored the row by then.
    above = row;
  }
  return data;
}

// Everything a PNG of `rows` must be; returns its IDAT data inflated.
Bytes ExpectEncodesExactly(const Rows& rows) {
  const Bytes png = Encode(rows);
  EXPECT_EQ(testing::DecodePng(png), PictureOf(rows));
  const std::optional<std::vector<testing::PngChunk>> chunks = testing::ReadPngChunks(png);
  // An ASSERT cannot stand in a function that returns a value, so the failure is recorded and the
  // function left by hand before `chunks` is read.
  if (!chunks) {
    ADD_FAILURE() << "no PNG chunks";
    return {};
  }
  for (const testing::PngChunk& chunk : *chunks) EXPECT_TRUE(chunk.crc_matches) << chunk.type;
  const std::optional<Bytes> inflated = testing::InflateIdat(*chunks, rows.size() * (1 + rows[0].size()));
  const Bytes model = ModelIdatData(rows);
  EXPECT_EQ(inflated, model);
  // An empty result when nothing could be inflated lets a caller that indexes into the data check
  // its size first.
  return inflated.value_or(Bytes{});
}

// Takes the generator by reference, so that one call after another gives different rows.
Bytes NoiseRow(std::size_t bytes, std::mt19937& random) {
  Bytes row(bytes);
  for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
  return row;
}

TEST(PngEncoder, EachFilterWinsOnTheRowsMadeForIt) {
  constexpr std::size_t kWidth = 64 * kPixel;
  std::mt19937 random(11);
  struct Row {
    const char* what;
    Bytes bytes;
    std::optional<PngFilter> wins;  // none for the noise that sets up the next row
  };
  std::vector<Row> rows;
  rows.push_back({"flat black: every filter leaves zeros, the lowest number wins", Bytes(kWidth, 0), PngFilter::None});
  rows.push_back({"noise", NoiseRow(kWidth, random), {}});
  Bytes sparse(kWidth, 0);
  // Twenty ones, ten bytes apart. None sums to 20, while Sub pays again three bytes after each but
  // the last, with 255 read as -1, and comes to 39.
  for (std::size_t i = 0; i < kWidth; i += 10) sparse[i] = 1;
  rows.push_back({"a few ones in black below noise", sparse, PngFilter::None});
  rows.push_back({"noise", NoiseRow(kWidth, random), {}});
  Bytes ramp(kWidth);
  // Pixel values climb from 0 to 63: Sub leaves 189 ones after the first pixel, a sum of 189,
  // where None has 6048.
  for (std::size_t i = 0; i < kWidth; ++i) ramp[i] = static_cast<std::uint8_t>(i / kPixel);
  rows.push_back({"a ramp from left to right", ramp, PngFilter::Sub});
  const Bytes noise = NoiseRow(kWidth, random);
  rows.push_back({"noise", noise, {}});
  rows.push_back({"the row above again: Paeth leaves zeros too, but Up comes first", noise, PngFilter::Up});
  Bytes halfway(kWidth);
  for (std::size_t i = 0; i < kWidth; ++i) {
    // Uses the rounding of the Average filter, so that filter leaves zeros throughout.
    // `rows.back()` is still the row above at this point, which is why the row is computed before
    // it is added.
    halfway[i] = static_cast<std::uint8_t>(((i >= kPixel ? halfway[i - kPixel] : 0) + rows.back().bytes[i]) / 2);
  }
  rows.push_back({"each byte halfway between the left and the one above", halfway, PngFilter::Average});
  Bytes noise_then_grey = NoiseRow(kWidth, random);
  Bytes noise_then_black = noise_then_grey;
  // Half of the row is 96 bytes, a whole number of pixels. In the black half Up would pay 100 a
  // byte, and in the noisy half Sub would pay for noise; Paeth follows up first and left later,
  // missing at most one pixel at the change.
  for (std::size_t i = kWidth / 2; i < kWidth; ++i) {
    noise_then_grey[i] = 100;
    noise_then_black[i] = 0;
  }
  rows.push_back({"noise, then grey", noise_then_grey, {}});
  rows.push_back({"the same noise, then black: left or above, whichever fits", noise_then_black, PngFilter::Paeth});

  Rows picture;
  for (const Row& row : rows) picture.push_back(row.bytes);
  const Bytes inflated = ExpectEncodesExactly(picture);
  // Must stop the test on a wrong size, since the loop below indexes into the data.
  ASSERT_EQ(inflated.size(), rows.size() * (1 + kWidth));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    if (rows[i].wins) {
      // Rows lie 193 bytes apart, the filter byte and 192 of pixels, so this reads the filter byte
      // of row i.
      EXPECT_EQ(inflated[i * (1 + kWidth)], static_cast<std::uint8_t>(*rows[i].wins));
    }
  }
}

// Widths whose rows end at every offset of a vector, and rows of every
// kind, against the plain model.
TEST(PngEncoder, AgreesWithThePlainModelOfTheFilters) {
  std::mt19937 random(7);
  // A width of 1 has no left neighbour anywhere, and its row of three bytes is shorter than a
  // vector.
  for (const std::size_t width : {1, 2, 5, 16, 17, 33, 257}) {
    SCOPED_TRACE(width);
    const std::size_t bytes = width * kPixel;
    Rows rows;
    for (int row = 0; row < 40; ++row) {
      Bytes bytes_of_row = NoiseRow(bytes, random);
      switch (random() % 5) {
        case 0: break;
        case 1:
          // One colour across the whole row, a little different from row to row.
          for (std::size_t i = 0; i < bytes; ++i) bytes_of_row[i] = static_cast<std::uint8_t>(row * 9 + i % kPixel);
          break;
        case 2:
          for (std::size_t i = 0; i < bytes; ++i) bytes_of_row[i] = static_cast<std::uint8_t>(i * 5 + row * 7);
          break;
        case 3:
          // The first row has none to repeat and stays noise.
          if (!rows.empty()) bytes_of_row = rows.back();
          break;
        case 4:
          // Values from 128 to 132 read as -128 to -124, so they are costly unfiltered although
          // they differ little from each other.
          for (std::uint8_t& byte : bytes_of_row) byte = static_cast<std::uint8_t>(128 + byte % 5);
          break;
      }
      rows.push_back(bytes_of_row);
    }
    ExpectEncodesExactly(rows);
  }
}

TEST(PngEncoder, ALargePictureSpansSeveralIdatChunks) {
  std::mt19937 random(3);
  Rows rows;
  for (int row = 0; row < 300; ++row) rows.push_back(NoiseRow(300 * kPixel, random));
  ExpectEncodesExactly(rows);

  // Encoded a second time because the check above returns just the inflated data, which no longer
  // shows where the chunks end.
  const Bytes png = Encode(rows);
  const std::optional<std::vector<testing::PngChunk>> chunks = testing::ReadPngChunks(png);
  ASSERT_TRUE(chunks.has_value());
  std::vector<std::string> types;
  for (const testing::PngChunk& chunk : *chunks) types.push_back(chunk.type);
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IDAT", "IDAT", "IEND"}));
  // With five chunks i is 1 and 2: the last IDAT holds what is left over and may be shorter.
  for (std::size_t i = 1; i + 2 < chunks->size(); ++i) EXPECT_EQ((*chunks)[i].data.size(), kIdatChunkBytes);
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("x.png"), std::string(png.begin(), png.end()));
  EXPECT_EQ(testing::PngcheckStatus(dir.File("x.png")), 0);
}

// Takes `room` bytes, then fails, or throws; counts what is asked after.
class FailingOutput : public ByteOutput {
 public:
  FailingOutput(std::size_t room, bool throws) : room_(room), throws_(throws) {}
  bool Store(std::span<const std::uint8_t> bytes) override {
    // Asked before anything else, so the call that fails is not counted itself.
    if (failed_) ++asked_after_failure;
    // A store fits whole or not at all. The room is kept after a failure, so a smaller store could
    // still succeed later; the counter is what shows it was tried.
    if (bytes.size() <= room_) {
      room_ -= bytes.size();
      return true;
    }
    // Set before the throw, which leaves the function.
    failed_ = true;
    if (throws_) throw std::runtime_error("disk full");
    return false;
  }
  int asked_after_failure = 0;

 private:
  std::size_t room_;
  bool throws_;
  bool failed_ = false;
};

TEST(PngEncoder, AnOutputThatFailsAtAnyPointIsReportedNotThrown) {
  std::mt19937 random(5);
  Rows rows;
  for (int row = 0; row < 300; ++row) rows.push_back(NoiseRow(300 * kPixel, random));
  // The same rows are encoded once in full, so that one byte less than this size makes the very
  // end fail.
  const std::size_t size = Encode(rows).size();
  struct Place {
    const char* name;
    std::size_t room;
  };
  // The signature takes 8 bytes; the header chunk then has 4 of length, 4 of type, 13 of data and
  // 4 of CRC, ending at 33. A room of 30 thus runs out inside the CRC. The store that crosses the
  // offset is the one that fails.
  const std::vector<Place> places = {
      {"the signature", 0},         {"the header's length", 8},  {"the header's CRC", 30},
      {"the first pixel data", 33}, {"the second IDAT", 200'000}, {"the end", size - 1},
  };
  for (const Place& place : places) {
    for (const bool throws : {false, true}) {
      SCOPED_TRACE(std::string(place.name) + (throws ? ", throwing" : ""));
      FailingOutput png(place.room, throws);
      // An exception that got out of the encoder would fail the test here, so false is asked for
      // in both ways of failing.
      EXPECT_FALSE(Encode(rows, png));
      EXPECT_EQ(png.asked_after_failure, 0);
    }
  }
}

}  // namespace
}  // namespace quillet
