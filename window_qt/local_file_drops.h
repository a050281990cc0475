// Which drags and drops the window takes as files, and their paths.
#pragma once

#include <string>
#include <vector>

#include <QDropEvent>
#include <QMimeData>

namespace quillet {

// The paths of dropped data, in the order the source listed them, as the
// bytes the file system knows them by: a name that is no valid UTF-8
// arrives as it is, not with its odd bytes replaced. Empty unless the data
// is nothing but files of this machine: anything else is refused.
std::vector<std::string> DroppedLocalFiles(const QMimeData& data);

// The files a drag or drop offers to copy; empty when it offers no copy
// of local files. Files are only ever copied: accepting a move would let
// the source delete them.
std::vector<std::string> FilesOfferedForCopy(const QDropEvent& event);

// Tells the source whether the window takes what `event` offers, as a copy.
void AnswerDrag(QDropEvent& event, bool takes);

}  // namespace quillet
