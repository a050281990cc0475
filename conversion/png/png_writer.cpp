#include "conversion/png/png_writer.h"

#include "conversion/png/idat_stream.h"
#include "conversion/png/png_chunks.h"
#include "conversion/png/png_row_filter.h"

namespace quillet {

namespace {

// The rows top first: bands from the top one down, each from its last row
// to its first. Stops at the first failure.
bool WriteRows(PngPicture& picture, ByteOutput& png) {
  const std::size_t row_bytes = picture.row_bytes();
  IdatStream idat(png);
  if (!idat.Open()) return false;
  PngRowFilter filter(row_bytes);
  for (std::size_t band = picture.band_count(); band-- > 0;) {
    const std::span<const std::uint8_t> rows = picture.Band(band);
    if (rows.empty()) return false;
    for (std::size_t end = rows.size(); end > 0; end -= row_bytes) {
      if (!idat.Put(filter.Filter(rows.subspan(end - row_bytes, row_bytes)))) return false;
    }
  }
  return idat.Close();
}

}  // namespace

bool WritePng(PngPicture& picture, ByteOutput& png) noexcept {
  try {
    return WritePngStart(png, picture.width(), picture.rows()) && WriteRows(picture, png) && WritePngEnd(png);
  } catch (...) {
    // Out of memory, or an output that throws rather than fail.
    return false;
  }
}

}  // namespace quillet
