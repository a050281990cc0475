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

#include <optional>

#include "conversion/page/capture_page.h"
#include "conversion/pixels/byte_sequence.h"
#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/chroma_writer.h"
#include "conversion/pixels/grey_writers.h"

namespace quillet {

class PixelWriter : public SequenceWriter {
 public:
  // A Chroma420 row's stored chroma beyond what memory holds goes to
  // `chroma_spill`; without one, memory holds it all.
  PixelWriter(const PageHeader& header, ByteSink& out, Spill* chroma_spill = nullptr) : header_(header), out_(out) {
    if (header.mode == ColourMode::Chroma420) chroma_row_.emplace(Chroma420Row{.store = ChromaStore(chroma_spill)});
  }
  void Write(std::span<const std::uint8_t> piece) override;
  // Whether pixels were lost although the sink took every byte: the
  // stored chroma could not be spilled or read back.
  bool failed() const { return chroma_row_ && chroma_row_->store.failed(); }

 private:
  PageHeader header_;
  ByteSink& out_;
  Grey2Row grey2_row_;
  // Only for a Chroma420 page: its chroma tables are built when a row
  // first needs them, and a page of another mode never builds them.
  std::optional<Chroma420Row> chroma_row_;
};

}  // namespace quillet
