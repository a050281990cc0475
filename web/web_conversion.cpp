// The converter as the browser's worker calls it: one page at a time,
// converted while the worker hands its file over piece by piece; its
// bitmap handed back piece by piece and its thumbnail made here for the
// worker to draw; and every text of the report made here, by the same
// functions that make the windows' report.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/batch/drop_batch.h"
#include "conversion/html_file_conversion.h"
#include "conversion/page_conversion.h"
#include "conversion/report_text.h"
#include "web/bitmap_picture.h"

extern "C" {
// page_io.js: where the bitmap goes. A store returns 0 when the bytes
// could not be kept.
int QuilletStoreBitmap(const std::uint8_t* bytes, std::size_t size);
int QuilletRewriteBitmap(double offset, const std::uint8_t* bytes, std::size_t size);
}

namespace quillet {
namespace {

// The page as the worker hands it over: the bytes that came and were not
// read yet, then, once the file has given all, its end or a read error.
// The converter reads all that came before it waits for more, so the next
// piece always goes to the start of the memory, which grows only for a
// larger piece than any before.
class StreamedPage : public PageSource {
 public:
  std::uint8_t* Room(std::size_t size) {
    if (size > bytes_.size()) bytes_.resize(size);
    return bytes_.data();
  }
  void Arrived(std::size_t size) {
    count_ = std::min(size, bytes_.size());
    read_ = 0;
  }
  void End(bool failed) {
    ended_ = true;
    failed_ = failed;
  }

  // The converter reads the page from its start to its end, never twice:
  // a read anywhere else would get other bytes, and fails instead.
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset != next_offset_) return -1;
    if (read_ == count_) return !ended_ ? kBytesToCome : failed_ ? -1 : 0;
    const std::size_t taken = std::min(into.size(), count_ - read_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(read_), taken, into.begin());
    read_ += taken;
    next_offset_ += taken;
    return static_cast<std::ptrdiff_t>(taken);
  }

 private:
  std::uint64_t next_offset_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
  std::size_t read_ = 0;
  bool ended_ = false;
  bool failed_ = false;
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

// The page being converted, from its first piece to its outcome.
class Streamed {
 public:
  explicit Streamed(std::string name)
      : name_(std::move(name)), bitmap_(*Picture()), conversion_(page_, bitmap_) {}

  StreamedPage& page() { return page_; }

  // Converts what came: 0 while more is to come; 1 when the bitmap is
  // complete, 2 when there is none, with the page's line in Text().
  int Continue() {
    std::optional<PageOutcome> outcome = conversion_.Continue();
    if (!outcome) return 0;
    const std::string output_name = OutputPathFor(name_, OutputFormat::Bitmap);
    if (outcome->kind == PageOutcome::Converted && !bitmap_.Flush()) outcome = {PageOutcome::WriteFailed};
    if (outcome->kind != PageOutcome::Converted) {
      Text() = OutcomeMessage(*outcome, name_, output_name, "BMP-file");
      return 2;
    }
    Text() = ConvertedMessage(output_name);
    return 1;
  }

 private:
  std::string name_;
  StreamedPage page_;
  BrowserBitmap bitmap_;
  PageConversion conversion_;
};

std::unique_ptr<Streamed>& Current() {
  static std::unique_ptr<Streamed> current;
  return current;
}

// A page that failed for want of memory, or for no reason the converter
// names, says so; its picture and its conversion are given up.
int Failed(std::string_view message) {
  Text() = message;
  Current().reset();
  Picture().reset();
  return 2;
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

// Begins the conversion of the page named `name` (its path in the
// messages), whose bytes the worker then hands over: 1, or 2 with the
// page's line when there is no memory to begin with.
EMSCRIPTEN_KEEPALIVE int QuilletStartPage(const char* name) {
  try {
    Current().reset();
    Picture() = std::make_unique<BitmapPicture>();
    Current() = std::make_unique<Streamed>(name);
    return 1;
  } catch (const std::bad_alloc&) {
    return Failed(kOutOfMemoryMessage);
  }
}

// Where the worker puts the next `size` bytes of the page; null when
// there is no memory for them, and the page has failed for that.
EMSCRIPTEN_KEEPALIVE std::uint8_t* QuilletPageRoom(double size) {
  if (!Current()) {
    Failed(kUnexpectedFailureMessage);
    return nullptr;
  }
  try {
    return Current()->page().Room(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    Failed(kOutOfMemoryMessage);
    return nullptr;
  }
}

// The page's next `size` bytes are in the room, or, with `end` not 0, the
// file has given all it has, or, with `failed` too, could not be read.
// Then converts as far as they allow: 0 while more is to come; 1 when
// the bitmap is complete, and QuilletMessage() holds the page's one line,
// as the windows show it, and the QuilletPicture functions its picture; 2
// when there is no bitmap, and QuilletMessage() says why.
EMSCRIPTEN_KEEPALIVE int QuilletContinuePage(double size, int end, int failed) {
  if (!Current()) return Failed(kUnexpectedFailureMessage);
  try {
    Streamed& streamed = *Current();
    if (end != 0) {
      streamed.page().End(failed != 0);
    } else {
      streamed.page().Arrived(static_cast<std::size_t>(size));
    }
    const int outcome = streamed.Continue();
    if (outcome != 0) Current().reset();
    if (outcome == 2) Picture().reset();
    return outcome;
  } catch (const std::bad_alloc&) {
    return Failed(kOutOfMemoryMessage);
  } catch (...) {
    return Failed(kUnexpectedFailureMessage);
  }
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
