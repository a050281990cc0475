// Chooses the pixel writer for a page's colour mode and feeds it the byte
// sequence as it comes.
#pragma once

#include "conversion/pixels/byte_sink.h"
#include "conversion/page/capture_page.h"
#include "conversion/pixels/chroma_writer.h"
#include "conversion/pixels/grey_writers.h"
#include "conversion/pixels/run_expansion.h"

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
