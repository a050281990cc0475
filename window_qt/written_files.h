// The files a batch wrote, by the line of the log that reports each, so a
// double-click on that line can open the file. Which files those are, the
// batch itself says as it writes them; the log's text never does, since a
// file name can read like any line of it.
#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

namespace quillet {

class WrittenFiles {
 public:
  // A new batch: nothing is written yet.
  void Clear();
  // The batch wrote `output_path` (the file system's bytes); the step
  // with its message comes next.
  void Converted(const QByteArray& output_path);
  // The batch appended `text` to the log, starting on line `first_line`.
  void Appended(const QString& text, int first_line);
  // The file that line `line` reports as written, or nullptr.
  const QByteArray* At(int line) const;

 private:
  std::map<int, QByteArray> by_line_;
  std::optional<QByteArray> written_now_;
};

// Opens `path` (the file system's bytes) with the desktop's viewer for it.
bool OpenWithViewer(const QByteArray& path);

}  // namespace quillet
