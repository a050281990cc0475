// The converter as the browser's worker calls it: one page at a time, read
// from memory the worker filled with the file the user gave, or from the
// file itself through page_io.js; its bitmap handed back piece by piece
// and its thumbnail made here for the worker to draw; and every text of the
// report made here, by the same functions that make the windows' report.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "conversion/batch/drop_batch.h"
#include "conversion/html_file_conversion.h"
#include "conversion/page_conversion.h"
#include "conversion/report_text.h"
#include "web/bitmap_picture.h"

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
// tab, and fewer, larger parts leave the worker less to collect. The
// picture is made from the same bytes on the way.
class BrowserBitmap : public RewritableOutput {
 public:
  static constexpr std::size_t kPartBytes = 8 << 20;

  explicit BrowserBitmap(BitmapPicture& picture) : picture_(picture) { part_.reserve(kPartBytes); }

  bool Store(std::span<const std::uint8_t> bytes) override {
    picture_.Take(bytes);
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
  BitmapPicture& picture_;
  std::vector<std::uint8_t> part_;
  std::uint64_t sent_ = 0;  // bytes handed to the worker before part_
};

// A page the worker read whole before it converts: one stream of the file
// is much faster in a browser than reads of its parts one after the other.
// The memory is kept for the next page, and grows only for a larger one.
class HeldPage {
 public:
  std::uint8_t* Hold(std::size_t size) {
    if (size > capacity_) {
      bytes_.reset();
      capacity_ = 0;
      bytes_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
      if (!bytes_) return nullptr;
      capacity_ = size;
    }
    size_ = size;
    return bytes_.get();
  }

  std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

HeldPage& Held() {
  static HeldPage held;
  return held;
}

// The picture of the latest page and its thumbnail, until the worker has
// drawn it.
std::unique_ptr<BitmapPicture>& Picture() {
  static std::unique_ptr<BitmapPicture> picture;
  return picture;
}

BitmapPicture::Thumbnail& Thumbnail() {
  static BitmapPicture::Thumbnail thumbnail;
  return thumbnail;
}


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

bool Convert(const std::string& name, PageSource& page) {
  const std::string output_name = OutputPathFor(name, OutputFormat::Bitmap);
  Picture().reset();
  Picture() = std::make_unique<BitmapPicture>();
  BrowserBitmap bitmap(*Picture());
  PageOutcome outcome = ConvertPage(page, bitmap);
  if (outcome.kind == PageOutcome::Converted && !bitmap.Flush()) outcome = {PageOutcome::WriteFailed};
  if (outcome.kind != PageOutcome::Converted) {
    Picture().reset();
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

// Memory for a page of `size` bytes that the worker fills before it calls
// QuilletConvertHeldPage; null when there is none to have.
EMSCRIPTEN_KEEPALIVE std::uint8_t* QuilletHoldPage(double size) {
  return Held().Hold(static_cast<std::size_t>(size));
}

// Converts the page that page_io.js reads into the bitmap it stores, or,
// when `held` is not 0, the page last put into QuilletHoldPage's memory.
// True when the bitmap is complete; QuilletMessage() then holds the page's
// one line, as the windows show it, with `name` as the page's path, and
// the QuilletPicture functions its picture.
EMSCRIPTEN_KEEPALIVE int QuilletConvertPage(const char* name, int held) {
  try {
    if (held != 0) {
      MemoryPage page(Held().bytes());
      return Convert(name, page) ? 1 : 0;
    }
    BrowserPage page;
    return Convert(name, page) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    Text() = kOutOfMemoryMessage;
  } catch (...) {
    Text() = kUnexpectedFailureMessage;
  }
  Picture().reset();
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* QuilletMessage() { return Text().c_str(); }

EMSCRIPTEN_KEEPALIVE const char* QuilletUnexpectedFailureMessage() { return kUnexpectedFailureMessage.data(); }

// The picture of the page last converted (bitmap_picture.h).
// QuilletPictureShown() is 0 when there is a picture, else 1 for a width
// or height of 0, 2 for data without a whole pixel and 3 for a picture too
// large to show.
EMSCRIPTEN_KEEPALIVE int QuilletPictureShown() { return static_cast<int>(Picture()->Finish()); }
EMSCRIPTEN_KEEPALIVE double QuilletPictureWidth() { return Picture()->width(); }
EMSCRIPTEN_KEEPALIVE double QuilletPictureRows() { return static_cast<double>(Picture()->rows()); }

// The thumbnail of a picture that is shown, to fit in max_width x
// max_height: its pixels as a canvas takes them, QuilletThumbnailWidth()
// x QuilletThumbnailHeight() of them.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* QuilletMakeThumbnail(std::uint32_t max_width, std::uint32_t max_height) {
  Thumbnail() = Picture()->MakeThumbnail(max_width, max_height);
  return Thumbnail().pixels.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t QuilletThumbnailWidth() { return Thumbnail().width; }
EMSCRIPTEN_KEEPALIVE std::uint32_t QuilletThumbnailHeight() { return Thumbnail().height; }

// Once the thumbnail is drawn, the picture's memory serves the next page.
EMSCRIPTEN_KEEPALIVE void QuilletDropPicture() {
  Picture().reset();
  Thumbnail() = {};
}

}  // extern "C"
