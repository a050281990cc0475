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

// The PNG's bytes gathered into the writes of a sink: its chunks come as
// a length, a type, data and a check each, and written as they come they
// took a system call for every few bytes and fell anywhere in the file.
class GatheredOutput : public ByteOutput {
 public:
  explicit GatheredOutput(ByteOutput& png) : sink_(png, DrainPoints{.every = kPngWriteBytes}) {}
  bool Store(std::span<const std::uint8_t> bytes) override {
    sink_.Put(bytes);
    return !sink_.failed();
  }
  bool Flush() { return sink_.Flush(); }

 private:
  // A whole multiple of 64 KB, at such offsets in the file.
  static constexpr std::size_t kPngWriteBytes = 3 * 64 * 1024;
  ByteSink sink_;
};

}  // namespace

bool WritePng(PngPicture& picture, ByteOutput& png) noexcept {
  try {
    GatheredOutput gathered(png);
    return WritePngStart(gathered, picture.width(), picture.rows()) && WriteRows(picture, gathered) &&
           WritePngEnd(gathered) && gathered.Flush();
  } catch (...) {
    // Out of memory, or an output that throws rather than fail.
    return false;
  }
}

}  // namespace quillet
