/*
 * Points the program's settings at a temporary folder, plays drags and drops by sending Qt events
 * directly, and holds a real batch after each file so that a test can look at it half-way. The
 * widget helpers build on one another: a drop goes out only after the target has accepted the
 * entry. PlatformDrag instead sends to the QWindow and carries each answer over to the next move.
 * PacedBatch puts its own observer between the batch and the window, with two counters under one
 * mutex to pace them.
 */
#include "window_test_support.h"

#include <chrono>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "window_qt/application_setup.h"

namespace quillet::window_testing {

namespace {

// Hands every step on and holds after each finished file until allowed.
class PacingObserver : public BatchObserver {
 public:
  PacingObserver(BatchObserver& inner, std::function<void(std::size_t)> finished)
      : inner_(inner), finished_(std::move(finished)) {}
  void Started(std::size_t total) override { inner_.Started(total); }
  void Appended(std::string_view text) override { inner_.Appended(text); }
  void Advanced(std::size_t done) override {
    // Holding comes first, so the window hears of a file only once the test has let it through;
    // WaitUntilDone(1) can return before the window is told of file 1.
    finished_(done);
    inner_.Advanced(done);
  }
  void Converted(const std::string& output_path) override { inner_.Converted(output_path); }
  bool StopRequested() override { return inner_.StopRequested(); }

 private:
  BatchObserver& inner_;
  std::function<void(std::size_t)> finished_;
};

}  // namespace

void PrepareProgram() {
  PrepareApplication();
  // Static, so that the folder lasts until the process ends; a plain local would be deleted on
  // return.
  static QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

QByteArray DirectPage() { return "2\n0\n0\n0\n1\n0\n0\n0\n0\n10\n20\n30\n40\n50\n60\n"; }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DragEnter(QWidget& target, QMimeData& data, Qt::DropActions possible, Qt::DropAction* drop_action) {
  QDragEnterEvent enter(target.rect().center(), possible, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(&target, &enter);
  if (drop_action != nullptr) *drop_action = enter.dropAction();
  return enter.isAccepted();
}

bool DropUrls(QWidget& target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  if (!DragEnter(target, data, Qt::CopyAction)) return false;
  QDropEvent drop(QPointF(target.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

bool DropFiles(QWidget& target, const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  return DropUrls(target, urls);
}

bool DropAndWait(CQuilletDlg& dialog, QWidget& target, const QStringList& paths) {
  // The spy is set before the drop, since a short batch may end before DropFiles returns; wait()
  // alone would then wait for a second signal.
  QSignalSpy finished(&dialog, &CQuilletDlg::BatchFinished);
  if (!DropFiles(target, paths)) return false;
  return finished.count() > 0 || finished.wait(60'000);
}

// windowHandle() is null until the window has its native window, so show it first.
PlatformDrag::PlatformDrag(QWidget& window, const QList<QUrl>& urls, Qt::DropActions possible)
    : window_(*window.windowHandle()), possible_(possible) {
  data_.setUrls(urls);
}

PlatformDrag::~PlatformDrag() {
  if (!entered_ || over_) return;
  QDragLeaveEvent leave;
  QApplication::sendEvent(&window_, &leave);
}

bool PlatformDrag::MoveTo(QPoint point) {
  point_ = point;
  if (!entered_) {
    entered_ = true;
    QDragEnterEvent enter(point, possible_, &data_, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &enter);
    last_answer_ = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
  }
  QDragMoveEvent move(point, possible_, &data_, Qt::LeftButton, Qt::NoModifier);
  // After an entry answered with copy, the move arrives already accepted as copy, and a widget
  // that does not want it must ignore it.
  if (last_answer_ != Qt::IgnoreAction && (possible_ & last_answer_)) {
    move.setDropAction(last_answer_);
    move.accept();
  }
  QApplication::sendEvent(&window_, &move);
  last_answer_ = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
  return move.isAccepted();
}

bool PlatformDrag::Drop() {
  // Set even when the drop is refused, which keeps the destructor from sending a leave.
  over_ = true;
  QDropEvent drop(QPointF(point_), possible_, &data_, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window_, &drop);
  return drop.isAccepted();
}

MainDialogSetup PacedBatch::Setup() {
  MainDialogSetup setup = ProgramSetup();
  // Captures this, so the PacedBatch must outlive the batches run from the setup.
  setup.run_batch = [this](const std::vector<std::string>& paths, BatchObserver& observer,
                           const BatchOptions& options) {
    PacingObserver pacing(observer, [this](std::size_t done) { Finished(done); });
    RunDropBatch(paths, pacing, options);
  };
  return setup;
}

void PacedBatch::Finished(std::size_t done) {
  std::unique_lock lock(mutex_);
  done_ = done;
  changed_.notify_all();
  // Waiting releases the mutex, so Let can get in. After one Let(1), file 1 passes and file 2
  // waits until allowed_ reaches 2.
  changed_.wait(lock, [&] { return allowed_ >= done; });
}

void PacedBatch::Let(std::size_t files) {
  std::lock_guard lock(mutex_);
  allowed_ += files;
  changed_.notify_all();
}

bool PacedBatch::WaitUntilDone(std::size_t done) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done_ >= done; });
}

}  // namespace quillet::window_testing
