#include "conversion/pixels/direct_writer.h"

#include "conversion/pixels/grey_pixels.h"

namespace quillet {

void WriteDirect(std::span<const std::uint8_t> sequence, ByteSink& out, bool grey, std::uint32_t width) {
  if (!grey || width == 0) {
    out.Put(sequence);
    return;
  }
  // The row position restarts at each row end, so with a width of at least
  // one every byte lies within a row and becomes a pixel.
  WriteAllGreyPixels<Grey8Pixels>(sequence, out);
}

}  // namespace quillet
