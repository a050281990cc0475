#include "window_qt/local_file_drops.h"

#include <QByteArray>
#include <QUrl>

namespace quillet {

namespace {

bool IsThisMachine(const QUrl& url) {
  return url.scheme() == QLatin1String("file") &&
         (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
}

// The URL holds the name's bytes percent-encoded; decoding them to text
// would turn a byte that is no UTF-8 into U+FFFD and name another file.
std::string PathBytes(const QUrl& url) {
  const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
  return QByteArray::fromPercentEncoding(encoded).toStdString();
}

}  // namespace

std::vector<std::string> DroppedLocalFiles(const QMimeData& data) {
  std::vector<std::string> paths;
  if (!data.hasUrls()) return paths;
  for (const QUrl& url : data.urls()) {
    if (!IsThisMachine(url)) return {};
    std::string path = PathBytes(url);
    if (path.empty()) return {};
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::string> FilesOfferedForCopy(const QDropEvent& event) {
  if (!(event.possibleActions() & Qt::CopyAction) || event.mimeData() == nullptr) return {};
  return DroppedLocalFiles(*event.mimeData());
}

void AnswerDrag(QDropEvent& event, bool takes) {
  if (!takes) {
    event.ignore();
    return;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

}  // namespace quillet
