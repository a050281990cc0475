// PNG files in tests: checked with pngcheck, and decoded and modelled as
// pictures (picture_model.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/capture_pages.h"
#include "tests/support/picture_model.h"

namespace quillet::testing {

// pngcheck's exit status for the file at `path`: 0 when it finds no error.
int PngcheckStatus(const std::string& path);

struct PngChunk {
  std::string type;
  Bytes data;
  bool crc_matches = false;
};

// The chunks after the signature, as they come, or nothing when the
// signature is wrong or a chunk runs past the end of the bytes.
std::optional<std::vector<PngChunk>> ReadPngChunks(const Bytes& png);

// The data of the IDAT chunks, joined and inflated: for each row its
// filter's number, then the filtered bytes. Nothing when zlib refuses it or
// it does not inflate to exactly `size` bytes.
std::optional<Bytes> InflateIdat(const std::vector<PngChunk>& chunks, std::size_t size);

}  // namespace quillet::testing
