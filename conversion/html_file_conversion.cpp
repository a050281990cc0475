#include "conversion/html_file_conversion.h"

#include <new>

#include "conversion/page_conversion.h"
#include "conversion/files/page_file.h"
#include "conversion/files/page_folder.h"
#include "conversion/files/replacing_file.h"
#include "conversion/report_text.h"
#include "conversion/files/spill_file.h"

namespace quillet {

namespace {

// The messages name the output "BMP-file" or "PNG-file".
std::string_view FileKind(OutputFormat format) { return format == OutputFormat::Png ? "PNG-file" : "BMP-file"; }

// Sets a failure text when memory allows it: when not even that much is
// left, the message stays empty, which is still no success.
void Describe(std::string& message, std::string_view text) noexcept {
  try {
    message.assign(text);
  } catch (...) {
    message.clear();
  }
}

PageOutcome ConvertInto(OutputFormat format, PageSource& page, ReplacingFile& output, SpillFile& spill) {
  switch (format) {
    case OutputFormat::Bitmap: break;
    case OutputFormat::UnpaddedBitmap: return ConvertPage(page, output, BitmapLayout::Unpadded, {}, &spill);
    case OutputFormat::Png: return ConvertPageToPng(page, output, &spill);
  }
  return ConvertPage(page, output);
}

bool Convert(const std::string& path, std::string& message, OutputFormat format, Durability durability,
             DiskWaitListener* disk_wait) {
  // The folder is opened once: whatever its path leads to later, the
  // output lands beside the page that was read.
  PageFolder folder;
  PageFile page;
  PageOpen opened = folder.Open(path);
  if (opened == PageOpen::Opened) opened = page.Open(folder);
  switch (opened) {
    case PageOpen::Opened: break;
    case PageOpen::CannotOpen: message = CannotOpenMessage(path); return false;
    case PageOpen::NoDescriptorLeft: message = NoDescriptorToOpenMessage(path); return false;
    case PageOpen::ForeignLink: message = ForeignLinkMessage(path); return false;
  }
  const std::string output_name = OutputPathFor(folder.page_name(), format);
  const std::string output_path = path.substr(0, path.size() - folder.page_name().size()) + output_name;
  ReplacingFile output;
  if (!output.Create(folder, output_name, TemporaryNaming::OnlyWhereNeeded, durability)) {
    message = output.out_of_descriptors() ? NoDescriptorToCreateMessage(FileKind(format), output_path)
                                          : CannotCreateMessage(FileKind(format), output_path);
    return false;
  }
  SpillFile spill(folder, output_name);
  const PageOutcome outcome = ConvertInto(format, page, output, spill);
  if (outcome.kind != PageOutcome::Converted) {
    message = OutcomeMessage(outcome, path, output_path, FileKind(format));
    return false;
  }
  if (disk_wait != nullptr) disk_wait->WaitsForTheDisk();
  switch (output.Commit()) {
    case FileCommit::Done: break;
    case FileCommit::WriteFailed: message = CannotWriteMessage(FileKind(format), output_path); return false;
    case FileCommit::CannotReplace: message = CannotCreateMessage(FileKind(format), output_path); return false;
  }
  message = ConvertedMessage(output_path);
  return true;
}

}  // namespace

std::string OutputPathFor(const std::string& page_path, OutputFormat format) {
  const char* extension = format == OutputFormat::Png ? "png" : "bmp";
  if (page_path.size() < 4) return page_path + "." + extension;
  return page_path.substr(0, page_path.size() - 4) + extension;
}

bool ConvertHtmlFile(std::string path, std::string& message, OutputFormat format, Durability durability,
                     DiskWaitListener* disk_wait) noexcept {
  message.clear();
  try {
    // Room for any failure text, so that reporting even a memory failure
    // needs no further allocation.
    message.reserve(path.size() + 128);
    return Convert(path, message, format, durability, disk_wait);
  } catch (const std::bad_alloc&) {
    Describe(message, kOutOfMemoryMessage);
  } catch (...) {
    Describe(message, kUnexpectedFailureMessage);
  }
  return false;
}

}  // namespace quillet
