// The converter as the browser's worker calls it: one page at a time, read
// from the file the user gave through page_io.js, its bitmap handed back
// piece by piece, and every text of the report made here, by the same
// functions that make the windows' report.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "conversion/batch/drop_batch.h"
#include "conversion/html_file_conversion.h"
#include "conversion/page_conversion.h"
#include "conversion/report_text.h"

extern "C" {
// page_io.js: the bytes of the page being converted, and where its bitmap
// goes. A read returns the count of bytes copied, 0 at the end and -1 when
// the browser cannot read the file; a store returns 0 when the bytes could
// not be kept.
int QuilletReadPage(double offset, std::uint8_t* into, std::size_t size);
int QuilletStoreBitmap(const std::uint8_t* bytes, std::size_t size);
int QuilletRewriteBitmap(double offset, const std::uint8_t* bytes, std::size_t size);
}

namespace quillet {
namespace {

// A double holds every offset of a file below 2^53 bytes exactly, and
// crosses into JavaScript as it is.
class BrowserPage : public PageSource {
 public:
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    return QuilletReadPage(static_cast<double>(offset), into.data(), into.size());
  }
};

// Hands the bitmap to the worker in parts of kPartBytes: each becomes a
// Blob straight from this memory, which the browser may keep outside the
// tab, and fewer, larger parts leave the worker less to collect.
class BrowserBitmap : public RewritableOutput {
 public:
  static constexpr std::size_t kPartBytes = 8 << 20;

  BrowserBitmap() { part_.reserve(kPartBytes); }

  bool Store(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), kPartBytes - part_.size());
      part_.insert(part_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
      bytes = bytes.subspan(taken);
      if (part_.size() == kPartBytes && !Flush()) return false;
    }
    return true;
  }

  // The header, written last: into the part still here, or, once its part
  // has gone, to the worker, which keeps the bitmap's first bytes apart.
  bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset < sent_) {
      const std::size_t gone = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), sent_ - offset));
      if (QuilletRewriteBitmap(static_cast<double>(offset), bytes.data(), gone) == 0) return false;
      bytes = bytes.subspan(gone);
      offset += gone;
    }
    if (offset + bytes.size() > sent_ + part_.size()) return false;
    std::copy(bytes.begin(), bytes.end(), part_.begin() + static_cast<std::ptrdiff_t>(offset - sent_));
    return true;
  }

  // Sends what is left; false when the worker could not keep it.
  bool Flush() {
    const bool stored = part_.empty() || QuilletStoreBitmap(part_.data(), part_.size()) != 0;
    sent_ += part_.size();
    part_.clear();
    return stored;
  }

 private:
  std::vector<std::uint8_t> part_;
  std::uint64_t sent_ = 0;  // bytes handed to the worker before part_
};


// The text a call hands back stays here until the next call: the worker
// copies it out at once.
std::string& Text() {
  static std::string text;
  return text;
}

const char* Hand(std::string text) {
  Text() = std::move(text);
  return Text().c_str();
}

bool Convert(const std::string& name) {
  const std::string output_name = OutputPathFor(name, OutputFormat::Bitmap);
  BrowserPage page;
  BrowserBitmap bitmap;
  PageOutcome outcome = ConvertPage(page, bitmap);
  if (outcome.kind == PageOutcome::Converted && !bitmap.Flush()) outcome = {PageOutcome::WriteFailed};
  if (outcome.kind != PageOutcome::Converted) {
    Text() = OutcomeMessage(outcome, name, output_name, "BMP-file");
    return false;
  }
  Text() = ConvertedMessage(output_name);
  return true;
}

}  // namespace
}  // namespace quillet

using namespace quillet;

extern "C" {

EMSCRIPTEN_KEEPALIVE int QuilletIsHtmlFileName(const char* name) { return IsHtmlFileName(name) ? 1 : 0; }

// The name a page's picture is saved under: as a bitmap, or as a PNG when
// `png` is not 0.
EMSCRIPTEN_KEEPALIVE const char* QuilletOutputName(const char* name, int png) {
  return Hand(OutputPathFor(name, png != 0 ? OutputFormat::Png : OutputFormat::Bitmap));
}

EMSCRIPTEN_KEEPALIVE const char* QuilletFilesToConvertLine(std::uint32_t total) {
  return Hand(FilesToConvertLine(total));
}

EMSCRIPTEN_KEEPALIVE const char* QuilletConvertingLine(const char* name) { return Hand(ConvertingLine(name)); }

EMSCRIPTEN_KEEPALIVE const char* QuilletNoHtmlFileLine(const char* name) { return Hand(NoHtmlFileLine(name)); }

EMSCRIPTEN_KEEPALIVE const char* QuilletCountLine(std::uint32_t converted, std::uint32_t total) {
  return Hand(CountLine(converted, total));
}

// Converts the page that page_io.js reads into the bitmap it stores. True
// when the bitmap is complete; QuilletMessage() then holds the page's one
// line, as the windows show it, with `name` as the page's path.
EMSCRIPTEN_KEEPALIVE int QuilletConvertPage(const char* name) {
  try {
    return Convert(name) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    Text() = kOutOfMemoryMessage;
  } catch (...) {
    Text() = kUnexpectedFailureMessage;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* QuilletMessage() { return Text().c_str(); }

EMSCRIPTEN_KEEPALIVE const char* QuilletUnexpectedFailureMessage() { return kUnexpectedFailureMessage.data(); }

}  // extern "C"
