// Files dropped onto a window: which dropped data counts as files, and the
// handle through which the drop handler reads them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <QMimeData>

namespace quillet {

// The local paths of dropped data, in the order the source listed them,
// in the file system's encoding. Empty unless the data is nothing but
// local files: anything else is refused.
std::vector<std::string> DroppedLocalFiles(const QMimeData& data);

// The files of one drop, held until the handler releases them.
class DropHandle {
 public:
  explicit DropHandle(std::vector<std::string> paths) : paths_(std::move(paths)) {}

 private:
  friend std::size_t DragQueryFileCount(const DropHandle& drop);
  friend std::string DragQueryFile(const DropHandle& drop, std::size_t index);
  friend void DragFinish(DropHandle& drop);

  std::vector<std::string> paths_;
};

std::size_t DragQueryFileCount(const DropHandle& drop);
// The full path of file `index`; empty past the last file.
std::string DragQueryFile(const DropHandle& drop, std::size_t index);
// Releases the list; the handle holds no files afterwards.
void DragFinish(DropHandle& drop);

}  // namespace quillet
