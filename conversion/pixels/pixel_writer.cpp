/*
 * Sends each piece to its colour mode's writer; pieces must come in sequence order, since
 * Chroma420 and Grey2 resume mid-row from state kept here.
 */
#include "conversion/pixels/pixel_writer.h"

#include "conversion/pixels/direct_writer.h"

namespace quillet {

void PixelWriter::Write(std::span<const std::uint8_t> piece) {
  switch (header_.mode) {
    case ColourMode::Direct: WriteDirect(piece, out_, DirectBytes::PixelBytes, header_.width); break;
    // The constructor fills chroma_row_ for this mode alone, so no other case may dereference it.
    case ColourMode::Chroma420: WriteChroma420(piece, out_, header_.width, *chroma_row_); break;
    case ColourMode::Grey8: WriteDirect(piece, out_, DirectBytes::GreyLevels, header_.width); break;
    case ColourMode::Grey4: WriteGrey4(piece, out_, header_.width); break;
    case ColourMode::Grey2: WriteGrey2(piece, out_, header_.width, grey2_row_); break;
  }
}

}  // namespace quillet
