// The second stage of a page's road: from its data section to pixel
// bytes. The data section is expanded into the byte sequence
// (run_expansion.h, byte_sequence.h), which the writer of the page's
// colour mode turns into pixels (direct_writer.h, grey_writers.h,
// chroma_writer.h with chroma_pair.h) and puts into a buffered sink
// (byte_sink.h). Nothing here knows of text, file formats or files.
//
// The PixelWriter chooses the writer for a page's colour mode and feeds it
// the byte sequence as it comes.
#pragma once

#include "conversion/page/capture_page.h"
#include "conversion/pixels/byte_sequence.h"
#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/chroma_writer.h"
#include "conversion/pixels/grey_writers.h"

namespace quillet {

class PixelWriter : public SequenceWriter {
 public:
  PixelWriter(const PageHeader& header, ByteSink& out) : header_(header), out_(out) {}
  void Write(std::span<const std::uint8_t> piece) override;

 private:
  PageHeader header_;
  ByteSink& out_;
  Grey2Row grey2_row_;
  Chroma420Row chroma_row_;
};

}  // namespace quillet
