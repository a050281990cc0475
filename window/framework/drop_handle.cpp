/*
 * Filters dropped data down to local paths and gives the drop handler access to them by count and
 * index.
 */
#include "window/framework/drop_handle.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace quillet {

std::vector<std::string> DroppedLocalFiles(const QMimeData& data) {
  std::vector<std::string> paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls()) {
    // One URL that is not a local file discards the paths already collected, so a mixed drop
    // yields nothing.
    if (!url.isLocalFile()) return {};
    paths.push_back(QFile::encodeName(QDir::toNativeSeparators(url.toLocalFile())).toStdString());
  }
  return paths;
}

std::size_t DragQueryFileCount(const DropHandle& drop) { return drop.paths_.size(); }

std::string DragQueryFile(const DropHandle& drop, std::size_t index) {
  return index < drop.paths_.size() ? drop.paths_[index] : std::string();
}

void DragFinish(DropHandle& drop) {
  drop.paths_.clear();
  drop.paths_.shrink_to_fit();
}

}  // namespace quillet
