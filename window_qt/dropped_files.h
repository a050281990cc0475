// Which dropped data the window takes as files, and their paths.
#pragma once

#include <string>
#include <vector>

#include <QMimeData>

namespace quillet {

// The paths of dropped data, in the order the source listed them, as the
// bytes the file system knows them by: a name that is no valid UTF-8
// arrives as it is, not with its odd bytes replaced. Empty unless the data
// is nothing but files of this machine: anything else is refused.
std::vector<std::string> DroppedLocalFiles(const QMimeData& data);

}  // namespace quillet
