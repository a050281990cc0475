#include "conversion/page_conversion.h"

#include <optional>

#include "conversion/bmp/bmp_header.h"
#include "conversion/report_text.h"
#include "conversion/bmp/standard_bitmap.h"
#include "conversion/page/page_reader.h"
#include "conversion/pixels/pixel_writer.h"
#include "conversion/png/png_picture.h"
#include "conversion/png/png_writer.h"
#include "conversion/pixels/run_expansion.h"

namespace quillet {

namespace {

// Carries each piece of the data section through expansion to the writer.
class DataPipeline {
 public:
  DataPipeline(const PageHeader& header, ByteSink& out, Spill* chroma_spill = nullptr)
      : packed_(header.packed), out_(out), writer_(header, out, chroma_spill) {}

  // Once a write has failed, the rest of the page need not be expanded.
  void Take(std::span<const std::uint8_t> data) {
    if (failed()) return;
    if (packed_) {
      ExpandRuns(data, expansion_, sequence_);
    } else {
      CopyBytes(data, sequence_);
    }
  }
  void Finish() { sequence_.Flush(); }
  // Whether the output or the writer's own spill failed.
  bool failed() const { return out_.failed() || writer_.failed(); }

 private:
  bool packed_;
  ByteSink& out_;
  PixelWriter writer_;
  ByteSequence sequence_{writer_};
  RunExpansion expansion_;
};

// What the page's text itself refuses: a read error, a line too long, or
// too few values for a header. Converted when it refuses nothing.
PageOutcome TextRefusal(const PageReading& reading) {
  if (reading.unreadable) return {PageOutcome::Unreadable};
  if (reading.overlong_line != 0) return {PageOutcome::OverlongLine, reading.overlong_line};
  if (reading.values < kHeaderValues) return {PageOutcome::TooFewValues, reading.values};
  return {PageOutcome::Converted};
}

PageOutcome PictureRefusal(PictureCheck check) {
  switch (check) {
    case PictureCheck::Ready: break;
    case PictureCheck::NoPicture: return {PageOutcome::NoPicture};
    case PictureCheck::NoWholePixel: return {PageOutcome::NoWholePixel};
    case PictureCheck::TooLarge: return {PageOutcome::TooLarge};
    case PictureCheck::TooManyBytes: return {PageOutcome::FileTooLarge};
  }
  return {PageOutcome::Converted};
}

// The standard bitmap: the pixel bytes of its picture as they come, its
// header once they are counted.
class BitmapOfPage : public PageSink {
 public:
  explicit BitmapOfPage(RewritableOutput& file) : file_(file) {}

  void TakeHeader(const PageHeader& header) override {
    bitmap_.emplace(file_, header.width, header.height);
    out_.emplace(*bitmap_, kBitmapDrainPoints);
    // A picture no bitmap may show takes no pixels; the rest of the page
    // is still read, for a line too long there refuses it first.
    if (bitmap_->check() == PictureCheck::Ready) pipeline_.emplace(header, *out_);
  }
  void TakeData(std::span<const std::uint8_t> data) override {
    if (pipeline_) pipeline_->Take(data);
  }

  // After a reading the text refuses nothing: Converted with the bitmap
  // complete, or why there is none.
  PageOutcome Finish() {
    if (pipeline_) pipeline_->Finish();
    // The bitmap stops taking bytes once its picture is full; whether that
    // or a failure, it tells itself.
    out_->Flush();
    const PictureCheck check = bitmap_->Finish();
    if (bitmap_->write_failed()) return {PageOutcome::WriteFailed};
    return PictureRefusal(check);
  }

 private:
  RewritableOutput& file_;
  std::optional<StandardBitmap> bitmap_;
  std::optional<ByteSink> out_;
  std::optional<DataPipeline> pipeline_;
};

// The unpadded bitmap: its header as soon as the page's is read, then
// every pixel byte the writers make. Its rows may be billions of pixels
// wide: what a Chroma420 row stores goes to `spill` beyond memory.
class UnpaddedBitmapOfPage : public PageSink {
 public:
  UnpaddedBitmapOfPage(ByteOutput& bitmap, Spill* spill) : out_(bitmap), spill_(spill) {}

  void TakeHeader(const PageHeader& header) override {
    WriteBmpHeader(header.width, header.height, out_);
    pipeline_.emplace(header, out_, spill_);
  }
  void TakeData(std::span<const std::uint8_t> data) override { pipeline_->Take(data); }

  // Whether every byte reached the output.
  PageOutcome Finish() {
    if (pipeline_) pipeline_->Finish();
    const bool written = out_.Flush() && !(pipeline_ && pipeline_->failed());
    return written ? PageOutcome{PageOutcome::Converted} : PageOutcome{PageOutcome::WriteFailed};
  }

 private:
  ByteSink out_;
  Spill* spill_;
  std::optional<DataPipeline> pipeline_;
};

// The picture of the page, sized by its header, filled by its pixels.
class PictureOfPage : public PageSink {
 public:
  explicit PictureOfPage(SpillFile* spill) : spill_(spill) {}

  void TakeHeader(const PageHeader& header) override {
    picture_.emplace(header.width, header.height, kPlainBandBytes, spill_);
    out_.emplace(*picture_);
    // A picture a PNG cannot show takes no pixels; the rest of the page is
    // still read, for a line too long there refuses it first.
    if (picture_->check() == PictureCheck::Ready) pipeline_.emplace(header, *out_);
  }
  void TakeData(std::span<const std::uint8_t> data) override {
    if (pipeline_) pipeline_->Take(data);
  }

  // After a reading the text refuses nothing: why no PNG can be made, or
  // Converted with the picture ready to encode.
  PageOutcome Finish() {
    if (pipeline_) pipeline_->Finish();
    // Only the picture stops taking bytes: when the data fills more rows
    // than a PNG may have, or when its rows could not be spilled.
    if (!out_->Flush()) {
      return picture_->spill_failed() ? PageOutcome{PageOutcome::WriteFailed} : PictureRefusal(picture_->check());
    }
    return PictureRefusal(picture_->check() == PictureCheck::Ready ? picture_->Finish() : picture_->check());
  }
  PngPicture& picture() { return *picture_; }

 private:
  SpillFile* spill_;
  std::optional<PngPicture> picture_;
  std::optional<ByteSink> out_;
  std::optional<DataPipeline> pipeline_;
};

}  // namespace

namespace {

template <typename Sink>
PageOutcome OutcomeOf(const PageReading& reading, Sink& sink) {
  if (const PageOutcome refused = TextRefusal(reading); refused.kind != PageOutcome::Converted) return refused;
  return sink.Finish();
}

template <typename Sink>
PageOutcome ConvertWith(PageSource& page, Sink& sink, const ReadOptions& options) {
  return OutcomeOf(ReadPage(page, sink, options), sink);
}

}  // namespace

struct PageConversion::Conversion {
  Conversion(PageSource& page, RewritableOutput& bitmap, const ReadOptions& options)
      : sink(bitmap), reader(page, sink, options) {}
  BitmapOfPage sink;
  PageReader reader;
};

PageConversion::PageConversion(PageSource& page, RewritableOutput& bitmap, const ReadOptions& options)
    : conversion_(std::make_unique<Conversion>(page, bitmap, options)) {}

PageConversion::~PageConversion() = default;

std::optional<PageOutcome> PageConversion::Continue() {
  const std::optional<PageReading> reading = conversion_->reader.Read();
  if (!reading) return std::nullopt;
  return OutcomeOf(*reading, conversion_->sink);
}

PageOutcome ConvertPage(PageSource& page, RewritableOutput& bitmap, BitmapLayout layout, const ReadOptions& options,
                        Spill* spill) {
  if (layout == BitmapLayout::Unpadded) {
    UnpaddedBitmapOfPage sink(bitmap, spill);
    return ConvertWith(page, sink, options);
  }
  BitmapOfPage sink(bitmap);
  return ConvertWith(page, sink, options);
}

PageOutcome ConvertPageToPng(PageSource& page, ByteOutput& png, SpillFile* spill, const ReadOptions& options) {
  PictureOfPage sink(spill);
  const PageReading reading = ReadPage(page, sink, options);
  if (const PageOutcome refused = TextRefusal(reading); refused.kind != PageOutcome::Converted) return refused;
  if (const PageOutcome refused = sink.Finish(); refused.kind != PageOutcome::Converted) return refused;
  if (!WritePng(sink.picture(), png)) return {PageOutcome::WriteFailed};
  return {PageOutcome::Converted};
}

std::string OutcomeMessage(const PageOutcome& outcome, std::string_view page_path, std::string_view output_path,
                           std::string_view file_kind) {
  switch (outcome.kind) {
    case PageOutcome::Converted: break;
    case PageOutcome::OverlongLine: return OverlongLineMessage(outcome.detail, page_path);
    case PageOutcome::TooFewValues: return TooFewValuesMessage(outcome.detail, page_path);
    case PageOutcome::Unreadable: return CannotReadMessage(page_path);
    case PageOutcome::WriteFailed: return CannotWriteMessage(file_kind, output_path);
    case PageOutcome::NoPicture: return NoPictureMessage(file_kind, page_path);
    case PageOutcome::NoWholePixel: return NoWholePixelMessage(file_kind, page_path);
    case PageOutcome::TooLarge: return TooLargeMessage(file_kind, kMaxPictureSide, page_path);
    case PageOutcome::FileTooLarge: return FileTooLargeMessage(file_kind, page_path);
  }
  return {};
}

}  // namespace quillet
