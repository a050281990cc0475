// A capture page on disk, read where it lies. The platform's own file
// calls live in page_file_posix.cpp and page_file_win32.cpp.
#pragma once

#include <memory>
#include <string>

#include "conversion/page/page_text.h"

namespace quillet {

enum class PageOpen {
  Opened,
  CannotOpen,  // missing, unreadable, or not a regular file
  NoDescriptorLeft,  // the system gave the process no more open files
};

class PageFile : public PageSource {
 public:
  PageFile();
  ~PageFile() override;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Opens the regular file at `path`, however long the path is. A folder,
  // FIFO or device is refused without blocking on it.
  PageOpen Open(const std::string& path);
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

 private:
  // The open file as the platform holds it: defined beside the platform's
  // calls.
  struct Opened;
  std::unique_ptr<Opened> opened_;
};

}  // namespace quillet
