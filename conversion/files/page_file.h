// A capture page on disk, read where it lies. The platform's own file
// calls live in page_file_posix.cpp and page_file_win32.cpp.
#pragma once

#include <memory>
#include <string>

#include "conversion/files/page_folder.h"
#include "conversion/page/page_text.h"

namespace quillet {

class PageFile : public PageSource {
 public:
  PageFile();
  ~PageFile() override;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Opens the page `folder` was opened for, a regular file. A folder, FIFO
  // or device is refused without blocking on it. A page that is a link
  // may lead anywhere, even to a file that whoever planted the link may
  // not read: it is refused when the file it leads to belongs to another
  // owner than the link's folder and is not readable by everyone, so that
  // a conversion never hands anyone a file they could not read.
  PageOpen Open(const PageFolder& folder);
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  // A short read that reached the size the file had when it was opened
  // found its end: the file ended there both when opened and when read.
  // One that stops before may have met a read error, which the next read
  // reports. A file of size 0 may be one whose size the system does not
  // know, and served in short reads: its end is the read that returns 0.
  bool EndsAt(std::uint64_t offset) const override;

 private:
  // The open file as the platform holds it: defined beside the platform's
  // calls.
  struct Opened;
  std::unique_ptr<Opened> opened_;
};

}  // namespace quillet
