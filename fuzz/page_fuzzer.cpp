// Any bytes as a capture page, through the road ConvertHtmlFile takes, held
// against the straightforward model of the rules, as a standard bitmap and
// as an unpadded one:
//  - a page the converter takes gives exactly the model's bitmap;
//  - a page the converter refuses is one the model refuses too, with a
//    reason the user is told: no capture page, or, for a standard bitmap,
//    no picture it may show where the unpadded bitmap has one;
//  - the same page behind empty lines, read in short pieces and in small
//    chunks, so that it crosses the seam between two chunks many times,
//    and for half the pages arriving while it converts, ends the same way.
// A broken promise aborts, which libFuzzer keeps as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/page_model.h"
#include "conversion/page_conversion.h"
#include "conversion/page/page_text.h"
#include "fuzz/capped_output.h"
#include "fuzz/shifted_page.h"

namespace quillet::fuzz {

namespace {

// Bitmaps up to this size are compared with the model's. It is four times
// the conversion's 64 KB output buffer, so that bitmaps that fill it again
// and again are compared, and far below the megabytes a packed page of a
// few kilobytes can claim, which would slow the search to a crawl.
constexpr std::size_t kBitmapCap = 1 << 18;
// The small chunks: from one block of 64 bytes to this many blocks.
constexpr std::uint64_t kSmallChunkBlocks = 16;

void Require(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

// Cheap and stable: the same page always takes the same shift.
std::uint64_t Fingerprint(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

bool IsNoCapturePage(PageOutcome::Kind kind) {
  return kind == PageOutcome::OverlongLine || kind == PageOutcome::TooFewValues;
}

bool IsNoPicture(PageOutcome::Kind kind) {
  return kind == PageOutcome::NoPicture || kind == PageOutcome::NoWholePixel || kind == PageOutcome::TooLarge ||
         kind == PageOutcome::FileTooLarge;
}

// The buffers a conversion needs (a 128 KB chunk, the values, the bitmap),
// kept from page to page: under the sanitizers, fresh ones for every page
// cost more than converting it.
struct Workspace {
  ShiftedPage page;
  // A page of its own, or the buffers would change size at every page.
  ShiftedPage small_chunks_page;
  CappedOutput bitmap{kBitmapCap};
  CappedOutput shifted_bitmap{kBitmapCap};
  CappedOutput unpadded_bitmap{kBitmapCap};
};

std::optional<std::vector<std::uint8_t>> Model(std::span<const std::uint8_t> bytes, BitmapLayout layout) {
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  return model::ConvertStream(stream, layout);
}

void CheckAgainstModel(std::span<const std::uint8_t> bytes, const PageOutcome& outcome,
                       const CappedOutput& bitmap, BitmapLayout layout) {
  const auto model = Model(bytes, layout);
  if (outcome.kind == PageOutcome::Converted) {
    Require(model.has_value(), "a page the converter takes is a page the model takes");
    Require(*model == bitmap.bytes(), "the bitmap is exactly the model's");
    return;
  }
  Require(!model.has_value(), "a page the converter refuses is a page the model refuses");
  if (IsNoPicture(outcome.kind)) {
    Require(layout == BitmapLayout::Standard, "only a standard bitmap may have no picture");
    Require(Model(bytes, BitmapLayout::Unpadded).has_value(), "a page without a picture is a capture page");
    return;
  }
  Require(IsNoCapturePage(outcome.kind), "a page in memory is converted or refused");
  if (outcome.kind == PageOutcome::TooFewValues) Require(outcome.detail < 9, "too few values means fewer than 9");
  if (outcome.kind == PageOutcome::OverlongLine) Require(outcome.detail >= 1, "an overlong line has a number");
}

// A page that arrives while it converts goes on each time it waited.
PageOutcome Convert(ShiftedPage& page, CappedOutput& bitmap, const ReadOptions& options, bool arriving) {
  if (!arriving) return ConvertPage(page, bitmap, BitmapLayout::Standard, options);
  PageConversion conversion(page, bitmap, options);
  for (;;) {
    if (const std::optional<PageOutcome> outcome = conversion.Continue()) return *outcome;
  }
}

void CheckShifted(std::span<const std::uint8_t> bytes, const PageOutcome& outcome, Workspace& workspace) {
  const std::uint64_t fingerprint = Fingerprint(bytes);
  const std::size_t chunk = PageChunks::kMargin * (1 + fingerprint % kSmallChunkBlocks);
  // Less than a block of empty lines, with the chunk's size, puts the
  // first seam at any byte of the page's first kilobyte.
  const std::uint64_t blank_lines = (fingerprint >> 8) % PageChunks::kMargin;
  const std::size_t read_limit = 1 + (fingerprint >> 40) % 1024;
  // Pages take plain lines by each way of reading them here, and blocks
  // by each width of marking them, against the widest way of the first
  // conversion.
  constexpr PlainLines kWays[] = {PlainLines::AsTheProcessorAllows, PlainLines::ThirtyTwoBytesAtATime,
                                  PlainLines::SixteenBytesAtATime, PlainLines::OneAtATime};
  constexpr BlockMarking kMarkings[] = {BlockMarking::AsTheProcessorAllows, BlockMarking::ThirtyTwoBytesAtATime,
                                        BlockMarking::SixteenBytesAtATime, BlockMarking::SixteenBytesAtATime};
  const ReadOptions options{chunk, kWays[(fingerprint >> 20) & 3], kMarkings[(fingerprint >> 22) & 3]};
  const bool arriving = (fingerprint >> 24) & 1;
  workspace.small_chunks_page.Show(bytes, blank_lines, read_limit, arriving);
  workspace.shifted_bitmap.Clear();
  const PageOutcome moved = Convert(workspace.small_chunks_page, workspace.shifted_bitmap, options, arriving);
  Require(moved.kind == outcome.kind, "empty lines before a page change nothing");
  // A refused page's bytes are no bitmap, and no caller keeps them.
  Require(outcome.kind != PageOutcome::Converted || workspace.shifted_bitmap.bytes() == workspace.bitmap.bytes(),
          "empty lines before a page leave the bitmap as it was");
  const std::uint64_t lines_added = outcome.kind == PageOutcome::OverlongLine ? blank_lines : 0;
  Require(moved.detail == outcome.detail + lines_added, "the reason names the same line or count");
}

}  // namespace

}  // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  static fuzz::Workspace workspace;
  const std::span<const std::uint8_t> bytes(data, size);
  workspace.page.ShowWhole(bytes);
  workspace.bitmap.Clear();
  const PageOutcome outcome = ConvertPage(workspace.page, workspace.bitmap);
  // The cap, not the page, may end a conversion: nothing to compare then.
  // A line too long further on still refuses the page as no capture page.
  auto capped = [](const PageOutcome& ended, const fuzz::CappedOutput& bitmap) {
    if (!bitmap.overflowed()) return false;
    fuzz::Require(ended.kind == PageOutcome::WriteFailed || ended.kind == PageOutcome::OverlongLine,
                  "a refused write fails the conversion");
    return true;
  };
  if (!capped(outcome, workspace.bitmap)) {
    fuzz::CheckAgainstModel(bytes, outcome, workspace.bitmap, BitmapLayout::Standard);
    fuzz::CheckShifted(bytes, outcome, workspace);
  }
  workspace.page.ShowWhole(bytes);
  workspace.unpadded_bitmap.Clear();
  const PageOutcome unpadded = ConvertPage(workspace.page, workspace.unpadded_bitmap, BitmapLayout::Unpadded);
  if (!capped(unpadded, workspace.unpadded_bitmap)) {
    fuzz::CheckAgainstModel(bytes, unpadded, workspace.unpadded_bitmap, BitmapLayout::Unpadded);
  }
  return 0;
}
