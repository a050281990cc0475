// The folder a page lies in, opened once for the page's whole conversion.
// The page, the file that takes its picture's place and a PNG's spill file
// are all reached through it, so that a folder renamed, or swapped for a
// link to another one, while the page converts cannot send the output
// anywhere but beside the page that was read.
#pragma once

#include <memory>
#include <string>

namespace quillet {

enum class PageOpen {
  Opened,
  CannotOpen,        // missing, unreadable, or not a regular file
  NoDescriptorLeft,  // the system gave the process no more open files
  ForeignLink,       // a link to a file that the owner of its folder may not read
};

class PageFolder {
 public:
  PageFolder();
  ~PageFolder();
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  // Opens the folder of `page_path`, however long the path is, and keeps
  // the page's name in it. A path ending in a separator names no page: the
  // name is then empty.
  PageOpen Open(const std::string& page_path);
  const std::string& page_name() const { return page_name_; }

  // The folder as the platform holds it, for the platform's own files:
  // defined beside the platform's calls.
  struct Held;
  const Held* held() const { return held_.get(); }

 private:
  std::unique_ptr<Held> held_;
  std::string page_name_;
};

}  // namespace quillet
