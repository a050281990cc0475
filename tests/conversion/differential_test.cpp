// Generated pages through the converter and through the straightforward
// model of the same rules: the bitmaps must agree byte for byte, standard
// and unpadded, and so must the refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>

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
