// A double-click on a "Converted ..." line of the log opens the file that
// line reports with the desktop's viewer for it, so the user can look at
// the picture without hunting for it in the file manager. Which files
// those are, the batch itself says as it writes them; the log's text
// never does, since a file name can read like any line of it.
#include <QDesktopServices>
#include <QUrl>

#include "conversion/report_text.h"
#include "window_qt/log_box.h"
#include "window_qt/quillet_dlg.h"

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

void CQuilletDlg::OnBatchConverted(const QByteArray& output_path) { file_written_now_ = output_path; }

// The message of a written file starts on the log's last line, which the
// step before it left empty.
void CQuilletDlg::RememberWrittenFile(const QString& text) {
  if (!file_written_now_) return;
  const std::string message = ConvertedMessage(file_written_now_->toStdString()) + "\n\n";
  if (text == QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()))) {
    written_files_[log_->GetLineCount() - 1] = *file_written_now_;
  }
  file_written_now_.reset();
}

void CQuilletDlg::OnLogLineDoubleClicked(int line) {
  const auto written = written_files_.find(line);
  if (written != written_files_.end()) QDesktopServices::openUrl(FileUrl(written->second));
}

}  // namespace quillet
