#include <new>

#include "conversion/bitmap_file.h"
#include "conversion/capture_page.h"
#include "conversion/page_conversion.h"
#include "conversion/page_text.h"
#include "conversion/png_picture.h"

namespace quillet {

namespace {

// The messages name the output "BMP-file" or "PNG-file".
std::string FileKind(OutputFormat format) { return format == OutputFormat::Png ? "PNG-file" : "BMP-file"; }

std::string CannotCreate(OutputFormat format, const std::string& output_path) {
  return "Error: Couldn't create " + FileKind(format) + ": " + output_path;
}

std::string CannotWrite(OutputFormat format, const std::string& output_path) {
  return "Error: Couldn't write " + FileKind(format) + ": " + output_path;
}

void DescribeFailure(const PageOutcome& outcome, const std::string& path, const std::string& output_path,
                     OutputFormat format, std::string& message) {
  switch (outcome.kind) {
    case PageOutcome::Converted: break;
    case PageOutcome::OverlongLine:
      message = "Error: Line " + std::to_string(outcome.detail) + " is longer than three characters: " + path;
      break;
    case PageOutcome::TooFewValues:
      message = "Error: Only " + std::to_string(outcome.detail) + " values, a capture page needs at least 9: " + path;
      break;
    case PageOutcome::Unreadable: message = "Error: Couldn't read HTML-file: " + path; break;
    case PageOutcome::WriteFailed: message = CannotWrite(format, output_path); break;
    case PageOutcome::NoPicture:
      message = "Error: No picture for a PNG-file, the width or the height is 0: " + path;
      break;
    case PageOutcome::NoWholePixel:
      message = "Error: No picture for a PNG-file, the data holds no whole pixel: " + path;
      break;
    case PageOutcome::TooLargeForPng:
      message = "Error: Picture too large for a PNG-file, more than " + std::to_string(kPngMaxSide) +
                " pixels wide or tall: " + path;
      break;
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

bool Convert(const std::string& path, std::string& message, OutputFormat format) {
  const std::string output_path = OutputPathFor(path, format);
  PageFile page;
  if (page.Open(path) != PageOpen::Opened) {
    message = "Error: Couldn't open HTML-file: " + path;
    return false;
  }
  BitmapFile output;
  if (!output.Create(output_path)) {
    message = CannotCreate(format, output_path);
    return false;
  }
  const PageOutcome outcome =
      format == OutputFormat::Png ? ConvertPageToPng(page, output) : ConvertPage(page, output);
  if (outcome.kind != PageOutcome::Converted) {
    DescribeFailure(outcome, path, output_path, format, message);
    return false;
  }
  switch (output.Commit()) {
    case BitmapCommit::Done: break;
    case BitmapCommit::WriteFailed: message = CannotWrite(format, output_path); return false;
    case BitmapCommit::CannotReplace: message = CannotCreate(format, output_path); return false;
  }
  message = "Converted HTML-file successfully to " + output_path + ".";
  return true;
}

}  // namespace

std::string OutputPathFor(const std::string& page_path, OutputFormat format) {
  const char* extension = format == OutputFormat::Png ? "png" : "bmp";
  if (page_path.size() < 4) return page_path + "." + extension;
  return page_path.substr(0, page_path.size() - 4) + extension;
}

bool ConvertHtmlFile(std::string path, std::string& message, OutputFormat format) noexcept {
  message.clear();
  try {
    // Room for any failure text, so that reporting even a memory failure
    // needs no further allocation.
    message.reserve(path.size() + 128);
    return Convert(path, message, format);
  } catch (const std::bad_alloc&) {
    Describe(message, "Error: Not enough memory to read the file!");
  } catch (...) {
    Describe(message, "Error: Couldn't convert HTML-file.");
  }
  return false;
}

}  // namespace quillet
