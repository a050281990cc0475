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

}  // namespace

PageOutcome ConvertPage(PageSource& page, ByteOutput& bitmap) {
  const ValueCount count = CountValues(page);
  if (count.unreadable) return {PageOutcome::Unreadable};
  if (count.overlong_line != 0) return {PageOutcome::OverlongLine, count.overlong_line};
  if (count.values < kHeaderValues) return {PageOutcome::TooFewValues, count.values};

  const PageHeader header = ReadPageHeader(page);
  ByteSink out(bitmap);
  WriteBmpHeader(header.width, header.height, out);
  DataPipeline pipeline(header, out);
  const bool read = ReadDataSection(page, count.values, pipeline);
  pipeline.Finish();
  if (!out.Flush()) return {PageOutcome::WriteFailed};
  if (!read) return {PageOutcome::Unreadable};
  return {PageOutcome::Converted};
}

PageOutcome ConvertPageToPng(PageSource& page, ByteOutput& png) {
  PngPicture picture;
  const PageOutcome outcome = ConvertPage(page, picture);
  // A picture that refuses more bytes makes the conversion look like a
  // failed write: its own reason is the one to give.
  if (outcome.kind == PageOutcome::WriteFailed && picture.check() != PictureCheck::Ready) {
    return Refusal(picture.check());
  }
  if (outcome.kind != PageOutcome::Converted) return outcome;
  if (const PictureCheck check = picture.Finish(); check != PictureCheck::Ready) return Refusal(check);
  if (!WritePng(picture, png)) return {PageOutcome::WriteFailed};
  return {PageOutcome::Converted};
}

}  // namespace quillet
