#include "window_qt/quillet_dlg.h"

#include <algorithm>
#include <climits>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include "resources/dialog_templates.h"
#include "resources/window_texts.h"
#include "window_qt/about_dlg.h"
#include "window_qt/app_icon.h"
#include "window_qt/dialog_layout.h"
#include "window_qt/local_file_drops.h"
#include "window_qt/log_box.h"
#include "window_qt/smooth_progress_bar.h"
#include "window_qt/viewer_in_front.h"

namespace quillet {

namespace {

const QString kPngSetting = QStringLiteral("WritePng");

int ProgressValue(qint64 count) { return static_cast<int>(std::clamp<qint64>(count, 0, INT_MAX)); }

}  // namespace

MainDialogSetup ProgramSetup() {
  return {TemplateText(kAboutMenuText),
          [](const std::vector<std::string>& paths, BatchObserver& observer, const BatchOptions& options) {
            RunDropBatch(paths, observer, options);
          }};
}

CQuilletDlg::CQuilletDlg(QWidget* parent) : CQuilletDlg(ProgramSetup(), parent) {}

CQuilletDlg::CQuilletDlg(const MainDialogSetup& setup, QWidget* parent)
    : QDialog(parent), batch_(setup.run_batch) {
  const auto& controls = kMainDialogTemplate.controls;
  // Created in the template's order, which is the Tab order.
  end_ = new QPushButton(TemplateText(controls[0].text), this);
  end_->setDefault(true);
  auto* drop_area = new QGroupBox(TemplateText(controls[1].text), this);  // shows "&&" as "&"
  drop_area->setAlignment(Qt::AlignHCenter);
  log_ = new LogBox(this);
  progress_ = NewSmoothProgressBar(this);
  QWidget* const placed[] = {end_, drop_area, log_, progress_};
  LayOutDialog(*this, kMainDialogTemplate, placed);
  KeepCentredOn(*this, [this] { return screen()->availableGeometry(); });
  viewer_in_front_ = new ViewerInFront(*this);
  connect(end_, &QPushButton::clicked, this, &QDialog::accept);
  connect(log_, &LogBox::LineDoubleClicked, this, &CQuilletDlg::OnLogLineDoubleClicked);
  ConnectBatch();
  OnInitDialog(setup.about_entry);
}

CQuilletDlg::~CQuilletDlg() {
  // No step of a batch may reach the window once it is going.
  batch_.disconnect(this);
}

void CQuilletDlg::OnInitDialog(const QString& about_entry) {
  writes_png_ = QSettings().value(kPngSetting, false).toBool();
  AddMenuEntries(about_entry);
  setWindowIcon(LoadAppIcon());
  log_->setPlainText(QString::fromStdString(WelcomeText()));
  end_->setFocus();
}

void CQuilletDlg::AddMenuEntries(const QString& about_entry) {
  system_menu_.AppendSeparator();
  system_menu_.AppendCheckItem(resource_id::kPngCommand, TemplateText(kPngMenuText), writes_png_);
  if (about_entry.isEmpty()) return;
  system_menu_.AppendSeparator();
  system_menu_.AppendItem(resource_id::kAboutCommand, about_entry);
}

void CQuilletDlg::SetWritesPng(bool png) {
  writes_png_ = png;
  system_menu_.SetChecked(resource_id::kPngCommand, png);
  QSettings().setValue(kPngSetting, png);
}

void CQuilletDlg::OnSysCommand(unsigned id) {
  switch (id & 0xFFF0) {
    case resource_id::kAboutCommand: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case resource_id::kPngCommand: SetWritesPng(!writes_png_); break;
    case sys_command::kMinimize: showMinimized(); break;
    case sys_command::kClose: close(); break;
    default: break;
  }
}

void CQuilletDlg::contextMenuEvent(QContextMenuEvent* event) {
  system_menu_.Popup(*this, event->globalPos(), [this](unsigned id) { OnSysCommand(id); });
  event->accept();
}

void CQuilletDlg::done(int result) {
  if (!batch_.IsRunning()) {
    QDialog::done(result);
    return;
  }
  ending_ = result;
  batch_.Stop();
}

// A drag of files is taken as the window's own even during a batch: the
// toolkit sends a drag's moves and its drop only to the window that took
// its entry. Each move is then answered as things stand, so a drag that
// waits over the window is refused while the batch runs (a waiting drop
// would wipe the report the user is reading) and taken once it is over.
void CQuilletDlg::dragEnterEvent(QDragEnterEvent* event) {
  AnswerDrag(*event, !FilesOfferedForCopy(*event).empty());
}

void CQuilletDlg::dragMoveEvent(QDragMoveEvent* event) {
  AnswerDrag(*event, !batch_.IsRunning() && !FilesOfferedForCopy(*event).empty());
}

void CQuilletDlg::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = batch_.IsRunning() ? std::vector<std::string>() : FilesOfferedForCopy(*event);
  AnswerDrag(*event, !files.empty());
  if (!files.empty()) OnDropFiles(std::move(files));
}

bool CQuilletDlg::OnDropFiles(std::vector<std::string> paths) {
  if (batch_.IsRunning()) return false;
  viewer_in_front_->StayOnTop();
  log_->clear();
  written_files_.Clear();
  BatchOptions options;
  options.format = writes_png_ ? OutputFormat::Png : OutputFormat::Bitmap;
  return batch_.Start(std::move(paths), options);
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
  // The step starts on the log's last line, which the step before it left
  // empty.
  written_files_.Appended(text, log_->LineCount() - 1);
  log_->AppendText(text);
  log_->FollowLastLine();
}

void CQuilletDlg::OnBatchConverted(const QByteArray& output_path) { written_files_.Converted(output_path); }

void CQuilletDlg::OnBatchAdvanced(qint64 done) { progress_->setValue(ProgressValue(done)); }

void CQuilletDlg::OnBatchFinished(bool stopped) {
  if (ending_) {
    QDialog::done(*ending_);
  } else if (!stopped) {
    ShowTheEndOfTheReport();
  }
  emit BatchFinished();
}

// The last lines of the report stand at the top of the box: the count and
// the file before it. When something failed, the first failure stands
// there instead, unless it is among those last lines anyway: among
// thousands of lines it is what the user could not find, while the count
// is always at the end.
void CQuilletDlg::ShowTheEndOfTheReport() {
  const int last_lines = log_->LineCount() - kLinesKeptInView;
  const int failure = log_->FirstFailureLine();
  log_->ShowLineAtTop(failure >= 0 ? std::min(failure, last_lines) : last_lines);
}

void CQuilletDlg::OnLogLineDoubleClicked(int line) {
  const QByteArray* written = written_files_.At(line);
  if (written == nullptr) return;
  viewer_in_front_->StepBack();
  OpenWithViewer(*written);
}

}  // namespace quillet
