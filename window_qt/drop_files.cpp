// The drop batch: every dropped file in the order the file manager listed
// it, converted or skipped, with the report growing in the log box and the
// progress bar moving on per file. The batch runs on a thread of its own;
// its steps come back here in order, while the window goes on painting
// and answering. A drag that arrives while a batch runs is refused at the
// window's edge, so the pointer shows at once that nothing can be dropped:
// a waiting drop would wipe the report the user is reading.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <QDropEvent>
#include <QProgressBar>

#include "resources/window_texts.h"
#include "window_qt/dropped_files.h"
#include "window_qt/log_box.h"
#include "window_qt/quillet_dlg.h"

namespace quillet {

namespace {

int ProgressValue(qint64 count) { return static_cast<int>(std::clamp<qint64>(count, 0, INT_MAX)); }

// The files of a drag or drop that the window takes, accepting the event
// for them or refusing it. Files are only ever copied: accepting a move
// would let the source delete them.
std::vector<std::string> TakeFiles(QDropEvent& event, bool busy) {
  std::vector<std::string> files;
  if (!busy && (event.possibleActions() & Qt::CopyAction)) files = DroppedLocalFiles(*event.mimeData());
  if (files.empty()) {
    event.ignore();
    return files;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return files;
}

}  // namespace

void CQuilletDlg::dragEnterEvent(QDragEnterEvent* event) { TakeFiles(*event, batch_.IsRunning()); }

void CQuilletDlg::dragMoveEvent(QDragMoveEvent* event) { TakeFiles(*event, batch_.IsRunning()); }

void CQuilletDlg::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = TakeFiles(*event, batch_.IsRunning());
  if (!files.empty()) OnDropFiles(std::move(files));
}

bool CQuilletDlg::OnDropFiles(std::vector<std::string> paths) {
  if (batch_.IsRunning()) return false;
  log_->clear();
  written_files_.clear();
  file_written_now_.reset();
  return batch_.Start(std::move(paths));
}

void CQuilletDlg::ConnectBatch() {
  connect(&batch_, &DropBatchThread::Started, this, &CQuilletDlg::OnBatchStarted);
  connect(&batch_, &DropBatchThread::Appended, this, &CQuilletDlg::OnBatchAppended);
  connect(&batch_, &DropBatchThread::Converted, this, &CQuilletDlg::OnBatchConverted);
  connect(&batch_, &DropBatchThread::Advanced, this, &CQuilletDlg::OnBatchAdvanced);
  connect(&batch_, &DropBatchThread::Finished, this, &CQuilletDlg::OnBatchFinished);
}

void CQuilletDlg::OnBatchStarted(qint64 total) {
  progress_->setRange(0, ProgressValue(total));
  progress_->setValue(0);
}

void CQuilletDlg::OnBatchAppended(const QString& text) {
  RememberWrittenFile(text);
  log_->AppendText(text);
  log_->FollowLastLine();
}

void CQuilletDlg::OnBatchAdvanced(qint64 done) { progress_->setValue(ProgressValue(done)); }

void CQuilletDlg::OnBatchFinished(bool stopped) {
  if (ending_) {
    QDialog::done(*ending_);
  } else if (!stopped) {
    ScrollLastLinesToTop();
  }
  emit BatchFinished();
}

// The report's last lines go to the top of the box, counted from its
// first line.
void CQuilletDlg::ScrollLastLinesToTop() {
  log_->LineScroll(-log_->GetLineCount(), 0);
  log_->LineScroll(log_->GetLineCount() - kLinesKeptInView, 0);
}

}  // namespace quillet
