// Generated pages through the converter and through the straightforward
// model of the same rules: the bitmaps must agree byte for byte, standard
// and unpadded, and so must the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/capture_pages.h"

namespace quillet {
namespace {

using testing::Bytes;

class PageGenerator {
 public:
  explicit PageGenerator(unsigned seed) : random_(seed) {}

  // A tidy page spells nearly every value plainly, with one kind of line
  // end throughout, as pages usually come; a messy one mixes everything.
  std::string Next(std::size_t values) {
    text_.clear();
    tidy_ = Chance(50);
    crlf_percent_ = tidy_ ? (Chance(50) ? 100 : 0) : 30;
    const std::uint32_t width = Chance(5) ? 4000000000u : Pick(0, 9);
    const std::uint32_t height = Pick(0, 5);
    const unsigned format = Pick(0, 255);
    for (int i = 0; i < 4; ++i) Line((width >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) Line((height >> (8 * i)) & 0xFF);
    Line(format);
    unsigned last = 0;
    const std::size_t overlong_at = Chance(3) ? Pick(0, static_cast<unsigned>(values)) : values + 1;
    for (std::size_t i = 0; i < values; ++i) {
      if (i == overlong_at) text_ += "1234\n";
      // Repeats make runs in packed pages; small counts keep them short.
      last = Chance(30) ? last : Chance(30) ? Pick(0, 3) : Pick(0, 255);
      Line(last);
    }
    if (Chance(10)) text_ += std::to_string(Pick(0, 999)).substr(0, Pick(1, 4));  // no line feed
    if (Chance(5)) text_.insert(Pick(0, static_cast<unsigned>(text_.size())), 1, '\x1A');
    return text_;
  }

 private:
  unsigned Pick(unsigned low, unsigned high) { return std::uniform_int_distribution<unsigned>(low, high)(random_); }
  bool Chance(unsigned percent) { return Pick(1, 100) <= percent; }
  // A chance of `percent` on a messy page, twenty times less on a tidy one.
  bool Oddity(unsigned percent) { return Pick(1, 2000) <= percent * (tidy_ ? 1 : 20); }

  // One value in one of the spellings a page may use.
  void Line(unsigned value) {
    if (Oddity(3)) text_ += Chance(50) ? "\n" : "\r\n";  // blank line
    std::string spelled = std::to_string(value);
    if (Oddity(5) && value < 100) spelled.insert(spelled.begin(), Chance(50) ? ' ' : '+');
    if (Oddity(3) && value > 0 && value < 100) {
      spelled = std::to_string(256 - value).substr(0, 2);
      spelled.insert(spelled.begin(), '-');
    }
    if (Oddity(2) && spelled.size() < 3) spelled.push_back('x');
    if (Oddity(1) && spelled.size() < 3) spelled.insert(spelled.begin(), '\r');
    const bool crlf = Oddity(1) ? Chance(50) : Chance(crlf_percent_);
    text_ += spelled + (crlf ? "\r\n" : "\n");
  }

  std::mt19937 random_;
  std::string text_;
  bool tidy_ = false;
  unsigned crlf_percent_ = 30;
};

// The widest way of reading, blocks marked and plain lines shuffled
// thirty-two bytes at a time, and plain lines read a line at a time in
// blocks marked sixteen bytes at a time.
const ReadOptions kAsTheProcessorAllows{};
const ReadOptions kMarkedBy32{.plain_lines = PlainLines::ThirtyTwoBytesAtATime,
                              .block_marking = BlockMarking::ThirtyTwoBytesAtATime};
const ReadOptions kOneAtATime{.plain_lines = PlainLines::OneAtATime,
                              .block_marking = BlockMarking::SixteenBytesAtATime};

// A page whose bytes arrive in pieces of the sizes given, the last size
// over and over, as a browser hands a file over while it converts. A read
// beyond the bytes that came finds them still to come; after the last
// byte the page ends, or, `failing`, a read fails.
class ArrivingPage : public PageSource {
 public:
  ArrivingPage(const std::string& text, std::vector<std::size_t> pieces, bool failing = false)
      : text_(text), pieces_(std::move(pieces)), failing_(failing) {}

  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    EXPECT_LE(offset, arrived_) << "a read skipped bytes that came";
    if (offset >= arrived_) {
      if (arrived_ < text_.size()) return kBytesToCome;
      return failing_ ? -1 : 0;
    }
    const std::size_t count = std::min<std::size_t>(into.size(), arrived_ - offset);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
    return static_cast<std::ptrdiff_t>(count);
  }

  // Makes the next piece readable; false when every byte has come.
  bool Arrive() {
    if (arrived_ == text_.size()) return false;
    const std::size_t piece = pieces_[std::min(next_piece_++, pieces_.size() - 1)];
    arrived_ = std::min(text_.size(), arrived_ + piece);
    return true;
  }

 private:
  const std::string& text_;
  std::vector<std::size_t> pieces_;
  std::size_t next_piece_ = 0;
  std::size_t arrived_ = 0;
  bool failing_;
};

// The conversion of a page whose next piece arrives whenever it waits.
testing::MemoryConversion ConvertArriving(ArrivingPage& page, const ReadOptions& options) {
  testing::MemoryOutput output;
  PageConversion conversion(page, output, options);
  for (;;) {
    if (const std::optional<PageOutcome> outcome = conversion.Continue()) return {*outcome, std::move(output.written)};
    if (!page.Arrive()) {
      ADD_FAILURE() << "the conversion waits for bytes after the last came";
      return {{PageOutcome::Unreadable}, {}};
    }
  }
}

void ExpectSameAsModel(const std::string& text, const ReadOptions& options,
                       BitmapLayout layout = BitmapLayout::Standard) {
  const testing::MemoryConversion converted = testing::ConvertInMemory(text, options, layout);
  const std::optional<Bytes> model = testing::ConvertWithModel(text, layout);
  // What a refused page wrote before the refusal is no bitmap: the file
  // it went to is never put in place (html_file_conversion_test).
  if (!model) {
    EXPECT_NE(converted.outcome.kind, PageOutcome::Converted);
    return;
  }
  ASSERT_EQ(converted.outcome.kind, PageOutcome::Converted);
  ASSERT_EQ(converted.bitmap.size(), model->size());
  EXPECT_TRUE(converted.bitmap == *model);
}

TEST(Differential, SmallPagesInEveryMode) {
  PageGenerator generator(20261215);
  for (int page = 0; page < 1500; ++page) {
    SCOPED_TRACE(page);
    const std::string text = generator.Next(page % 300);
    ExpectSameAsModel(text, kAsTheProcessorAllows);
    ExpectSameAsModel(text, kMarkedBy32);
    ExpectSameAsModel(text, kOneAtATime);
    ExpectSameAsModel(text, kAsTheProcessorAllows, BitmapLayout::Unpadded);
  }
}

// Large enough to cross the reader's chunk boundaries many times.
TEST(Differential, PagesAcrossChunkBoundaries) {
  PageGenerator generator(42);
  for (int page = 0; page < 12; ++page) {
    SCOPED_TRACE(page);
    const std::string text = generator.Next(150000);
    ExpectSameAsModel(text, kAsTheProcessorAllows);
    ExpectSameAsModel(text, kMarkedBy32);
    ExpectSameAsModel(text, kOneAtATime);
    ExpectSameAsModel(text, kAsTheProcessorAllows, BitmapLayout::Unpadded);
  }
}

// A page converted as it arrives, in pieces that end anywhere (in a line,
// between a CR and its LF, in a pair and its count), gives what it gives
// read whole; and so does one whose last read fails.
TEST(Differential, PagesArrivingInPiecesConvertAsReadWhole) {
  PageGenerator generator(1712);
  std::mt19937 random(1712);
  for (int page = 0; page < 400; ++page) {
    SCOPED_TRACE(page);
    const std::string text = generator.Next(page < 390 ? page % 300 : 150000);
    std::vector<std::size_t> pieces(40);
    const std::size_t longest = random() % 2 == 0 ? 8 : 300000;
    for (std::size_t& piece : pieces) piece = 1 + random() % longest;
    for (const ReadOptions& options : {kAsTheProcessorAllows, ReadOptions{.chunk_size = 64}}) {
      const testing::MemoryConversion whole = testing::ConvertInMemory(text, options);
      ArrivingPage arriving(text, pieces);
      const testing::MemoryConversion arrived = ConvertArriving(arriving, options);
      ASSERT_EQ(arrived.outcome.kind, whole.outcome.kind);
      EXPECT_EQ(arrived.outcome.detail, whole.outcome.detail);
      if (whole.outcome.kind == PageOutcome::Converted) {
        EXPECT_TRUE(arrived.bitmap == whole.bitmap);
      }
    }
    ArrivingPage failing(text, pieces, true);
    const PageOutcome failed = ConvertArriving(failing, kAsTheProcessorAllows).outcome;
    const PageOutcome whole = testing::ConvertInMemory(text).outcome;
    // A page that ends at its end-of-file mark, or at a line too long, is
    // never read to the failing read.
    const bool read_to_the_end = text.find('\x1A') == std::string::npos && whole.kind != PageOutcome::OverlongLine;
    EXPECT_EQ(failed.kind, read_to_the_end ? PageOutcome::Unreadable : whole.kind);
  }
}

// Grey pages with rows wide enough that the writers take many bytes at a
// time, and runs long and short between stretches of distinct values.
TEST(Differential, WideGreyPagesPackedAndUnpacked) {
  std::mt19937 random(1080);
  for (const ColourMode mode : {ColourMode::Grey8, ColourMode::Grey4, ColourMode::Grey2}) {
    for (const std::uint32_t width : {1u, 5u, 17u, 63u, 64u, 65u, 301u, 1000u}) {
      Bytes values;
      while (values.size() < 6000) {
        const auto value = static_cast<std::uint8_t>(random());
        const std::size_t length = random() % 4 == 0 ? random() % 300 : 1;
        values.insert(values.end(), length, value);
      }
      for (const bool packed : {false, true}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(mode) << " width " << width << " packed " << packed);
        const std::string text = testing::ModePage(width, 7, mode, values, packed);
        ExpectSameAsModel(text, kAsTheProcessorAllows);
        ExpectSameAsModel(text, kAsTheProcessorAllows, BitmapLayout::Unpadded);
      }
    }
  }
}

}  // namespace
}  // namespace quillet
