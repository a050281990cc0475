// The window while a batch runs: its event loop keeps turning and it keeps
// painting, every step of the report reaches the log and the bar in order
// with the latest one in view, another drop is refused at the window's
// edge while a drag held over the window is taken once the batch is over,
// and End, Esc or the close box end the window only once the page in hand
// is finished. The test holds the batch after every file.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CQuilletDlg;
using namespace quillet::window_testing;

namespace {

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

enum Ending { kEscape, kEnd, kCloseBox };

class RunningBatchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { PrepareProgram(); }
  void init();
  void cleanup();

  void window_goes_on_while_a_file_converts();
  void every_step_reaches_the_log_and_the_bar_in_order();
  void another_drop_is_refused_while_a_batch_runs();
  void drag_held_over_the_window_is_taken_when_the_batch_ends_data();
  void drag_held_over_the_window_is_taken_when_the_batch_ends();
  void ending_waits_for_the_page_in_hand_data();
  void ending_waits_for_the_page_in_hand();

 private:
  QString Write(const QString& name, const QByteArray& bytes) const;
  QString File(const QString& name) const { return QDir(folder_->path()).filePath(name); }
  QPlainTextEdit& Log() const {
    return *Control<QPlainTextEdit>(*dialog_, quillet::resource_id::kLogBox);
  }
  QProgressBar& Progress() const {
    return *Control<QProgressBar>(*dialog_, quillet::resource_id::kProgressBar);
  }

  std::unique_ptr<QTemporaryDir> folder_;  // one per test
  std::unique_ptr<PacedBatch> paced_;
  std::unique_ptr<CQuilletDlg> dialog_;
};

void RunningBatchTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  paced_ = std::make_unique<PacedBatch>();
  dialog_ = std::make_unique<CQuilletDlg>(paced_->Setup(), nullptr);
  dialog_->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

void RunningBatchTest::cleanup() {
  paced_->LetAll();
  dialog_.reset();
  paced_.reset();
  folder_.reset();
}

QString RunningBatchTest::Write(const QString& name, const QByteArray& bytes) const {
  const QString path = File(name);
  if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

void RunningBatchTest::window_goes_on_while_a_file_converts() {
  PaintCounter painted(*dialog_);
  QVERIFY(DropFiles(*dialog_, {Write("a.html", DirectPage()), Write("b.html", DirectPage())}));
  QVERIFY(paced_->WaitUntilDone(1));

  bool timer_fired = false;
  QTimer::singleShot(0, [&timer_fired] { timer_fired = true; });
  const int paints_before = painted.paints;
  dialog_->update();
  QTRY_VERIFY(timer_fired);
  QTRY_VERIFY(painted.paints > paints_before);
  QVERIFY(dialog_->IsBatchRunning());
  QVERIFY(dialog_->isVisible());

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  paced_->LetAll();
  QVERIFY(finished.wait(10'000));
  QVERIFY(!dialog_->IsBatchRunning());
}

void RunningBatchTest::every_step_reaches_the_log_and_the_bar_in_order() {
  // Enough files that the report runs past the bottom of the box.
  QStringList files;
  for (int i = 0; i < 12; ++i) {
    files << (i % 3 == 1 ? Write(QString("n%1.txt").arg(i), "x") : Write(QString("p%1.html").arg(i), DirectPage()));
  }
  QVERIFY(DropFiles(*dialog_, files));

  QString report = QString("%1 files to convert...\n\n").arg(files.size());
  for (int done = 1; done <= files.size(); ++done) {
    const QString& file = files[done - 1];
    if (file.endsWith(".html")) {
      report += "Converting: " + file + "\nConverted HTML-file successfully to " + file.chopped(4) + "bmp.\n\n";
    } else {
      report += "No html-file: " + file + "\n\n";
    }
    QVERIFY(paced_->WaitUntilDone(done));
    // Held after this file: its steps are in, the bar moves on once it goes.
    QTRY_COMPARE(Log().toPlainText(), report);
    QCOMPARE(Progress().value(), done - 1);
    QCOMPARE(Progress().maximum(), int(files.size()));
    // The latest line with text is in view.
    int latest = Log().document()->blockCount() - 1;
    while (latest > 0 && Log().document()->findBlockByNumber(latest).text().isEmpty()) --latest;
    const int top = Log().cursorForPosition(QPoint(1, 1)).block().blockNumber();
    const int bottom = Log().cursorForPosition(QPoint(1, Log().viewport()->height() - 2)).block().blockNumber();
    QVERIFY2(top <= latest && latest <= bottom, qPrintable(QString("%1 not in %2..%3").arg(latest).arg(top).arg(bottom)));
    if (done > 6) QVERIFY(top > 0);
    paced_->Let(1);
  }

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  QVERIFY(finished.wait(10'000));
  report += QString("\n--- Converted 8 of %1 files! ---").arg(files.size());
  QCOMPARE(Log().toPlainText(), report);
  QCOMPARE(Progress().value(), int(files.size()));
  // At the end the first failure stands at the top: the second file.
  QCOMPARE(Log().cursorForPosition(QPoint(1, 1)).block().text(), "No html-file: " + files[1]);
  QCOMPARE(Log().verticalScrollBar()->value(), 5);
}

void RunningBatchTest::another_drop_is_refused_while_a_batch_runs() {
  QVERIFY(DropFiles(*dialog_, {Write("first.html", DirectPage())}));
  QVERIFY(paced_->WaitUntilDone(1));
  QTRY_VERIFY(Log().toPlainText().contains("Converted HTML-file"));
  const QString log = Log().toPlainText();

  const QString second = Write("second.html", DirectPage());
  {
    PlatformDrag drag(*dialog_, {QUrl::fromLocalFile(second)});
    QVERIFY(!drag.MoveTo(dialog_->rect().center()));
    QVERIFY(!drag.MoveTo(Log().geometry().center()));
    // A drop that arrives all the same is refused, and the source told so.
    QVERIFY(!drag.Drop());
  }

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  paced_->LetAll();
  QVERIFY(finished.wait(10'000));
  QCOMPARE(Log().toPlainText(), log + "\n--- Converted 1 of 1 files! ---");
  QVERIFY(!QFile::exists(File("second.bmp")));
  // Once the batch is over the window takes files again.
  PlatformDrag later(*dialog_, {QUrl::fromLocalFile(second)});
  QVERIFY(later.MoveTo(dialog_->rect().center()));
}

void RunningBatchTest::drag_held_over_the_window_is_taken_when_the_batch_ends_data() {
  QTest::addColumn<bool>("over_the_log");
  QTest::newRow("over the drop area") << false;
  QTest::newRow("over the log box") << true;
}

// The drag enters during the batch and waits there, the pointer moving a
// little or not at all; it never leaves the window.
void RunningBatchTest::drag_held_over_the_window_is_taken_when_the_batch_ends() {
  QFETCH(bool, over_the_log);

  QVERIFY(DropFiles(*dialog_, {Write("first.html", DirectPage())}));
  QVERIFY(paced_->WaitUntilDone(1));
  const QString second = Write("second.html", DirectPage());
  const QPoint point = over_the_log ? Log().geometry().center() : QPoint(dialog_->width() / 2, 10);
  PlatformDrag drag(*dialog_, {QUrl::fromLocalFile(second)});
  QVERIFY(!drag.MoveTo(point));
  QVERIFY(!drag.MoveTo(point + QPoint(1, 0)));

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  paced_->LetAll();
  QVERIFY(finished.wait(10'000));

  QVERIFY(drag.MoveTo(point + QPoint(1, 0)));
  QVERIFY(drag.Drop());
  QVERIFY(finished.wait(10'000));
  QCOMPARE(ReadFile(File("second.bmp")).size(), kDirectPageBitmapSize);
  QVERIFY(Log().toPlainText().startsWith("1 files to convert...\n\nConverting: " + second + '\n'));
}

void RunningBatchTest::ending_waits_for_the_page_in_hand_data() {
  QTest::addColumn<int>("ending");
  QTest::addColumn<int>("result");

  QTest::newRow("Esc") << int(kEscape) << int(QDialog::Rejected);
  QTest::newRow("End") << int(kEnd) << int(QDialog::Accepted);
  QTest::newRow("close box") << int(kCloseBox) << int(QDialog::Rejected);
}

void RunningBatchTest::ending_waits_for_the_page_in_hand() {
  QFETCH(int, ending);
  QFETCH(int, result);

  QVERIFY(DropFiles(*dialog_, {Write("p1.html", DirectPage()), Write("p2.html", DirectPage()),
                               Write("p3.html", DirectPage())}));
  QVERIFY(paced_->WaitUntilDone(1));
  switch (ending) {
    case kEscape: QTest::keyClick(dialog_.get(), Qt::Key_Escape); break;
    case kEnd: QTest::mouseClick(Control<QPushButton>(*dialog_, quillet::resource_id::kEndButton),
                                 Qt::LeftButton);
      break;
    case kCloseBox: dialog_->close(); break;
  }
  QApplication::processEvents();
  QVERIFY(dialog_->isVisible());

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  paced_->Let(1);
  QVERIFY(finished.wait(10'000));
  QVERIFY(!dialog_->isVisible());
  QCOMPARE(dialog_->result(), result);
  QCOMPARE(ReadFile(File("p1.bmp")).size(), kDirectPageBitmapSize);
  QVERIFY(!QFile::exists(File("p2.bmp")));
  QVERIFY(!QFile::exists(File("p3.bmp")));
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);  // three pages, one bitmap
}

}  // namespace

QTEST_MAIN(RunningBatchTest)
#include "running_batch_test.moc"
