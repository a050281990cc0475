#include "conversion/page_conversion.h"

#include "conversion/bmp_header.h"
#include "conversion/page_reader.h"
#include "conversion/pixel_writer.h"
#include "conversion/png_picture.h"
#include "conversion/png_writer.h"
#include "conversion/run_expansion.h"

namespace quillet {

namespace {

// Carries each piece of the data section through expansion to the writer.
class DataPipeline : public DataSectionSink {
 public:
  DataPipeline(const PageHeader& header, ByteSink& out) : packed_(header.packed), out_(out), writer_(header, out) {}

  // Once a write has failed, the rest of the page need not be expanded.
  bool Take(std::span<const std::uint8_t> data) override {
    if (packed_) {
      ExpandRuns(data, expansion_, sequence_);
    } else {
      CopyBytes(data, sequence_);
    }
    return !out_.failed();
  }
  void Finish() { sequence_.Flush(); }

 private:
  bool packed_;
  ByteSink& out_;
  PixelWriter writer_;
  ByteSequence sequence_{writer_};
  RunExpansion expansion_;
};

PageOutcome Refusal(PictureCheck check) {
  switch (check) {
    case PictureCheck::Ready: break;
    case PictureCheck::NoPicture: return {PageOutcome::NoPicture};
    case PictureCheck::NoWholePixel: return {PageOutcome::NoWholePixel};
    case PictureCheck::TooLarge: return {PageOutcome::TooLargeForPng};
  }
  return {PageOutcome::Converted};
}

// Counts and checks the page's values, then reads its header. A page that
// is no capture page is refused here, before anything is written.
PageOutcome ReadCheckedHeader(PageSource& page, ValueCount& count, PageHeader& header) {
  count = CountValues(page);
  if (count.unreadable) return {PageOutcome::Unreadable};
  if (count.overlong_line != 0) return {PageOutcome::OverlongLine, count.overlong_line};
  if (count.values < kHeaderValues) return {PageOutcome::TooFewValues, count.values};
  header = ReadPageHeader(page);
  return {PageOutcome::Converted};
}

enum class PixelsOutcome { Written, OutputStopped, Unreadable };

// Reads the data section and writes its pixel bytes to `out`. Stops early
// when the output takes no more.
PixelsOutcome WritePixels(PageSource& page, const ValueCount& count, const PageHeader& header, ByteSink& out) {
  DataPipeline pipeline(header, out);
  const bool read = ReadDataSection(page, count.values, pipeline);
  pipeline.Finish();
  if (!out.Flush()) return PixelsOutcome::OutputStopped;
  return read ? PixelsOutcome::Written : PixelsOutcome::Unreadable;
}

}  // namespace

PageOutcome ConvertPage(PageSource& page, ByteOutput& bitmap) {
  ValueCount count;
  PageHeader header;
  if (const PageOutcome refused = ReadCheckedHeader(page, count, header); refused.kind != PageOutcome::Converted) {
    return refused;
  }
  ByteSink out(bitmap);
  WriteBmpHeader(header.width, header.height, out);
  switch (WritePixels(page, count, header, out)) {
    case PixelsOutcome::Written: return {PageOutcome::Converted};
    case PixelsOutcome::OutputStopped: return {PageOutcome::WriteFailed};
    case PixelsOutcome::Unreadable: return {PageOutcome::Unreadable};
  }
  return {PageOutcome::Converted};
}

PageOutcome ConvertPageToPng(PageSource& page, ByteOutput& png, SpillFile* spill) {
  ValueCount count;
  PageHeader header;
  if (const PageOutcome refused = ReadCheckedHeader(page, count, header); refused.kind != PageOutcome::Converted) {
    return refused;
  }
  PngPicture picture(header.width, header.height, kPlainBandBytes, spill);
  if (picture.check() != PictureCheck::Ready) return Refusal(picture.check());
  ByteSink out(picture);
  switch (WritePixels(page, count, header, out)) {
    case PixelsOutcome::Written: break;
    // Only the picture stops taking bytes: when the data fills more rows
    // than a PNG may have, or when its rows could not be spilled.
    case PixelsOutcome::OutputStopped:
      return picture.spill_failed() ? PageOutcome{PageOutcome::WriteFailed} : Refusal(picture.check());
    case PixelsOutcome::Unreadable: return {PageOutcome::Unreadable};
  }
  if (const PictureCheck check = picture.Finish(); check != PictureCheck::Ready) return Refusal(check);
  if (!WritePng(picture, png)) return {PageOutcome::WriteFailed};
  return {PageOutcome::Converted};
}

}  // namespace quillet
