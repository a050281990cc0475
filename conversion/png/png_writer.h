// The third stage of a page's road, for a PNG: the picture kept as its
// rows come (png_picture.h), then encoded. On Linux each row is filtered
// (png_row_filter.h), deflated into IDAT chunks (idat_stream.h) and framed
// (png_chunks.h) here, in png_writer.cpp; on Windows the system's imaging
// component encodes it (png_writer_win32.cpp, com_stream_win32.h).
//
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
