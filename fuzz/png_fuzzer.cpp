// Any bytes as a capture page, on the road to a PNG, held against the
// straightforward model of the rules and the plain picture of its
// unpadded bitmap, which the model's standard bitmap must show too:
//  - a page the model refuses is refused as no capture page;
//  - a page whose picture no PNG can show is refused for the reason the
//    model's bitmap gives: no width or height, no whole pixel, too large;
//  - any other page gives a PNG that libpng decodes to exactly the
//    picture of the model's bitmap;
//  - a refused page writes no byte of PNG.
// A broken promise aborts, which libFuzzer keeps as a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "tests/support/page_model.h"
#include "tests/support/picture_model.h"
#include "conversion/page_conversion.h"
#include "conversion/page/page_text.h"
#include "conversion/png/png_picture.h"
#include "fuzz/capped_output.h"
#include "fuzz/shifted_page.h"

namespace quillet::fuzz {

namespace {

using testing::Bytes;
using testing::Picture;

// Pictures up to this many bytes are compared; the rest are left to the
// page fuzzer. 64 KB is a hundred rows of a narrow picture or a row of
// 21,845 pixels, enough for every way rows end, and keeps encoding and
// decoding a small part of each run.
constexpr std::uint64_t kPictureCap = 1 << 16;
// Far above the PNG of any picture within the cap.
constexpr std::size_t kPngCap = 4 << 20;

void Require(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

struct ExpectedPng {
  PageOutcome::Kind kind = PageOutcome::Converted;
  // Beyond the cap, nothing is compared.
  bool too_large_to_compare = false;
  // The picture of a converted page.
  Picture picture;
};

ExpectedPng Refused(PageOutcome::Kind kind) {
  ExpectedPng expected;
  expected.kind = kind;
  return expected;
}

std::uint32_t Field(const Bytes& bitmap, std::size_t at) {
  return static_cast<std::uint32_t>(bitmap[at] | bitmap[at + 1] << 8 | bitmap[at + 2] << 16 |
                                    bitmap[at + 3] << 24);
}

// What the PNG road must give for the model's bitmap of a page that is a
// capture page.
ExpectedPng ExpectFromBitmap(const Bytes& bitmap) {
  const std::uint32_t width = Field(bitmap, 18);
  const std::uint32_t height = Field(bitmap, 22);
  if (width == 0 || height == 0) return Refused(PageOutcome::NoPicture);
  if (width > kMaxPictureSide) return Refused(PageOutcome::TooLarge);
  const std::uint64_t pixels = std::min<std::uint64_t>((bitmap.size() - 54) / 3, std::uint64_t{width} * height);
  if (pixels == 0) return Refused(PageOutcome::NoWholePixel);
  const std::uint64_t rows = (pixels + width - 1) / width;
  if (rows > kMaxPictureSide) return Refused(PageOutcome::TooLarge);
  ExpectedPng expected;
  expected.too_large_to_compare = rows * width * 3 > kPictureCap;
  if (!expected.too_large_to_compare) expected.picture = testing::PictureOfBitmap(bitmap);
  return expected;
}

ExpectedPng Expect(std::span<const std::uint8_t> bytes) {
  const std::string text(bytes.begin(), bytes.end());
  std::istringstream stream(text);
  const std::optional<Bytes> bitmap = model::ConvertStream(stream, BitmapLayout::Unpadded);
  // Which of the two the page is, the page fuzzer checks; here any refusal
  // as no capture page will do.
  if (!bitmap) return Refused(PageOutcome::TooFewValues);
  const ExpectedPng expected = ExpectFromBitmap(*bitmap);
  // The standard bitmap shows the PNG's picture, or is refused with it;
  // the page fuzzer holds the converter's standard bitmap to the model's.
  if (!expected.too_large_to_compare) {
    std::istringstream again(text);
    const std::optional<Bytes> standard = model::ConvertStream(again);
    Require(standard.has_value() == (expected.kind == PageOutcome::Converted),
            "a standard bitmap is refused where the PNG is");
    if (standard) Require(testing::DecodeBmp(*standard) == expected.picture, "the bitmap shows the PNG's picture");
  }
  return expected;
}

bool IsNoCapturePage(PageOutcome::Kind kind) {
  return kind == PageOutcome::OverlongLine || kind == PageOutcome::TooFewValues;
}

void CheckPng(const PageOutcome& outcome, const ExpectedPng& expected, const CappedOutput& png) {
  if (outcome.kind != PageOutcome::Converted) {
    Require(png.bytes().empty(), "a refused page writes no byte of PNG");
    Require(IsNoCapturePage(expected.kind) ? IsNoCapturePage(outcome.kind) : outcome.kind == expected.kind,
            "a page is refused for the model's reason");
    return;
  }
  Require(expected.kind == PageOutcome::Converted, "a page the converter takes is one the model can show");
  const std::optional<Picture> decoded = testing::DecodePng(png.bytes());
  Require(decoded.has_value(), "libpng decodes every PNG");
  Require(*decoded == expected.picture, "the PNG shows exactly the model's picture");
}

// Kept from page to page, like the page fuzzer's.
struct Workspace {
  ShiftedPage page;
  CappedOutput png{kPngCap};
};

}  // namespace

}  // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  static fuzz::Workspace workspace;
  const std::span<const std::uint8_t> bytes(data, size);
  const fuzz::ExpectedPng expected = fuzz::Expect(bytes);
  if (expected.too_large_to_compare) return 0;
  workspace.page.ShowWhole(bytes);
  workspace.png.Clear();
  const PageOutcome outcome = ConvertPageToPng(workspace.page, workspace.png);
  fuzz::Require(!workspace.png.overflowed(), "a small picture makes a small PNG");
  fuzz::CheckPng(outcome, expected, workspace.png);
  return 0;
}
