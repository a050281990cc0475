#include "window_qt/written_files.h"

#include <string>

#include <QDesktopServices>
#include <QUrl>

#include "conversion/report_text.h"

namespace quillet {

namespace {

// The path is a file name, not a URL: '#', '%' and spaces are its own. A
// name that is no UTF-8 goes in percent-encoded, byte for byte.
QUrl FileUrl(const QByteArray& path) {
  const QString text = QString::fromUtf8(path);
  if (text.toUtf8() == path) return QUrl::fromLocalFile(text);
  return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

}  // namespace

void WrittenFiles::Clear() {
  by_line_.clear();
  written_now_.reset();
}

void WrittenFiles::Converted(const QByteArray& output_path) { written_now_ = output_path; }

void WrittenFiles::Appended(const QString& text, int first_line) {
  if (!written_now_) return;
  const std::string message = ConvertedMessage(written_now_->toStdString()) + "\n\n";
  if (text == QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()))) {
    by_line_[first_line] = *written_now_;
  }
  written_now_.reset();
}

const QByteArray* WrittenFiles::At(int line) const {
  const auto written = by_line_.find(line);
  return written != by_line_.end() ? &written->second : nullptr;
}

bool OpenWithViewer(const QByteArray& path) { return QDesktopServices::openUrl(FileUrl(path)); }

}  // namespace quillet
