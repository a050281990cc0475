// Encodes a page's picture as a PNG: 8-bit RGB, top row first.
#pragma once

#include "conversion/pixels/byte_sink.h"
#include "conversion/png/png_picture.h"

namespace quillet {

// Writes `picture`, which Finish() found Ready, to `png`. Returns false
// when a byte could not be stored or the encoder failed (out of memory, or
// a band of rows that could not be restored); nothing is thrown.
bool WritePng(PngPicture& picture, ByteOutput& png) noexcept;

}  // namespace quillet
