#include <new>

#include "conversion/bitmap_file.h"
#include "conversion/capture_page.h"
#include "conversion/page_conversion.h"
#include "conversion/page_text.h"

namespace quillet {

namespace {

void DescribeFailure(const PageOutcome& outcome, const std::string& path, const std::string& bitmap_path,
                     std::string& message) {
  switch (outcome.kind) {
    case PageOutcome::Converted: break;
    case PageOutcome::OverlongLine:
      message = "Error: Line " + std::to_string(outcome.detail) + " is longer than three characters: " + path;
      break;
    case PageOutcome::TooFewValues:
      message = "Error: Only " + std::to_string(outcome.detail) + " values, a capture page needs at least 9: " + path;
      break;
    case PageOutcome::Unreadable: message = "Error: Couldn't read HTML-file: " + path; break;
    case PageOutcome::WriteFailed: message = "Error: Couldn't write BMP-file: " + bitmap_path; break;
  }
}

// Sets a failure text when memory allows it: when not even that much is
// left, the message stays empty, which is still no success.
void Describe(std::string& message, const char* text) noexcept {
  try {
    message.assign(text);
  } catch (...) {
    message.clear();
  }
}

bool Convert(const std::string& path, std::string& message) {
  const std::string bitmap_path = BitmapPathFor(path);
  PageFile page;
  if (page.Open(path) != PageOpen::Opened) {
    message = "Error: Couldn't open HTML-file: " + path;
    return false;
  }
  BitmapFile bitmap;
  if (!bitmap.Create(bitmap_path)) {
    message = "Error: Couldn't create BMP-file: " + bitmap_path;
    return false;
  }
  const PageOutcome outcome = ConvertPage(page, bitmap);
  if (outcome.kind != PageOutcome::Converted) {
    DescribeFailure(outcome, path, bitmap_path, message);
    return false;
  }
  switch (bitmap.Commit()) {
    case BitmapCommit::Done: break;
    case BitmapCommit::WriteFailed: message = "Error: Couldn't write BMP-file: " + bitmap_path; return false;
    case BitmapCommit::CannotReplace: message = "Error: Couldn't create BMP-file: " + bitmap_path; return false;
  }
  message = "Converted HTML-file successfully to " + bitmap_path + ".";
  return true;
}

}  // namespace

std::string BitmapPathFor(const std::string& page_path) {
  if (page_path.size() < 4) return page_path + ".bmp";
  return page_path.substr(0, page_path.size() - 4) + "bmp";
}

bool ConvertHtmlFile(std::string path, std::string& message) noexcept {
  message.clear();
  try {
    // Room for any failure text, so that reporting even a memory failure
    // needs no further allocation.
    message.reserve(path.size() + 128);
    return Convert(path, message);
  } catch (const std::bad_alloc&) {
    Describe(message, "Error: Not enough memory to read the file!");
  } catch (...) {
    Describe(message, "Error: Couldn't convert HTML-file.");
  }
  return false;
}

}  // namespace quillet
