#include "conversion/pixels/direct_writer.h"

#include "conversion/pixels/grey_pixels.h"

namespace quillet {

void WriteDirect(std::span<const std::uint8_t> sequence, ByteSink& out, DirectBytes bytes, std::uint32_t width) {
  if (bytes == DirectBytes::PixelBytes || width == 0) {
    out.Put(sequence);
    return;
  }
  // The row position restarts at each row end, so with a width of at least
  // one every byte lies within a row and becomes a pixel.
  WriteAllGreyPixels<Grey8Pixels>(sequence, out);
}

}  // namespace quillet
