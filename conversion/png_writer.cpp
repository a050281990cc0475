#include "conversion/png_writer.h"

#include <csetjmp>
#include <png.h>

namespace quillet {

namespace {

// Where the encoder's output goes. libpng is C: nothing may be thrown
// through it, so a failed store is only noted here.
struct Destination {
  ByteOutput& png;
  bool failed = false;
};

void StoreEncoded(png_structp encoder, png_bytep bytes, png_size_t size) {
  auto& destination = *static_cast<Destination*>(png_get_io_ptr(encoder));
  if (destination.failed) return;
  try {
    destination.failed = !destination.png.Store({bytes, size});
  } catch (...) {
    destination.failed = true;
  }
}

void FlushNothing(png_structp) {}

// libpng's errors must not return: they jump back into Encode.
[[noreturn]] void JumpBack(png_structp encoder, png_const_charp) { png_longjmp(encoder, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// The rows top first: bands from the top one down, each from its last row
// to its first. Stops early once the output has failed.
bool WriteRows(png_structp encoder, PngPicture& picture, const Destination& destination) {
  const std::size_t row_bytes = picture.row_bytes();
  for (std::size_t band = picture.band_count(); band-- > 0;) {
    const std::span<const std::uint8_t> rows = picture.Band(band);
    if (rows.empty()) return false;
    for (std::size_t end = rows.size(); end > 0 && !destination.failed; end -= row_bytes) {
      png_write_row(encoder, rows.data() + end - row_bytes);
    }
  }
  return !destination.failed;
}

// The only frame libpng jumps back to. Nothing in it or in the frames it
// calls needs destroying, so the jump skips no destructor.
bool Encode(png_structp encoder, png_infop info, PngPicture& picture, const Destination& destination) {
  if (setjmp(png_jmpbuf(encoder))) return false;
  png_set_IHDR(encoder, info, picture.width(), picture.rows(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(encoder, info);
  // The pixel bytes come blue, green, red, as in a bitmap.
  png_set_bgr(encoder);
  if (!WriteRows(encoder, picture, destination)) return false;
  png_write_end(encoder, info);
  return true;
}

}  // namespace

bool WritePng(PngPicture& picture, ByteOutput& png) noexcept {
  Destination destination{png};
  png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, IgnoreWarning);
  if (encoder == nullptr) return false;
  png_infop info = png_create_info_struct(encoder);
  bool encoded = false;
  if (info != nullptr) {
    png_set_write_fn(encoder, &destination, StoreEncoded, FlushNothing);
    encoded = Encode(encoder, info, picture, destination);
  }
  png_destroy_write_struct(&encoder, &info);
  return encoded && !destination.failed;
}

}  // namespace quillet
