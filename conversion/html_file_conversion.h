// One capture page file in, one picture file out, and one message about it.
#pragma once

#include <string>

#include "conversion/files/durability.h"
#include "conversion/output_format.h"

namespace quillet {

// Converts the capture page at `path` into a bitmap at the same path with
// its last four characters replaced by "bmp" (shot.html -> shot.bmp), or
// by "png" for a PNG. A standard bitmap and a PNG refuse a page that has
// no picture they may show, with a message that says why.
//
// Returns true when the file was written. `message` is cleared on entry
// and holds exactly one line on return: "Converted HTML-file successfully
// to <output path>." or a text that starts with "Error: ". A failure leaves
// no file behind and an existing file of that name byte-identical.
// Nothing is thrown: even running out of memory ends in a message. Calls
// share nothing, so several may run at once on different threads.
// `durability` says whether the file reaches the disk before it is
// reported written (files/durability.h).
// `disk_wait`, when given, is told once the file is computed and only the
// disk is waited for, before its commit; it is not told when the
// conversion ends sooner.
class DiskWaitListener {
 public:
  virtual void WaitsForTheDisk() noexcept = 0;

 protected:
  ~DiskWaitListener() = default;
};
bool ConvertHtmlFile(std::string path, std::string& message, OutputFormat format = OutputFormat::Bitmap,
                     Durability durability = Durability::Synced, DiskWaitListener* disk_wait = nullptr) noexcept;

// The output path for a page path in `format`.
std::string OutputPathFor(const std::string& page_path, OutputFormat format);

}  // namespace quillet
