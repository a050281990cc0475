// Double-clicking lines of the log box: the line of a file the batch wrote
// opens that file with the desktop's viewer, which comes up in front of
// the window; every other line opens nothing, not even a line that a file
// name makes look like one. The desktop is stood in for by a handler of
// "file" URLs that only records them.
#include <algorithm>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include "window_qt/log_box.h"
#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CQuilletDlg;
using namespace quillet::window_testing;

namespace {

const QString kConverted = QStringLiteral("Converted HTML-file successfully to ");

// Where a test double-clicks beside a line's first word.
enum Spot { kOnTheText, kRightOfTheText, kBelowTheLastLine };

// Takes the place of the desktop's viewer.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls.append(url); }
};

class LogDoubleClickTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void double_click_on_a_report_line_data();
  void double_click_on_a_report_line();
  void file_whose_name_is_no_utf8_opens_byte_for_byte();
  void only_files_the_batch_wrote_open_data();
  void only_files_the_batch_wrote_open();
  void only_a_point_on_the_line_counts_data();
  void only_a_point_on_the_line_counts();
  void window_stays_on_top_again_when_the_user_comes_back();

 private:
  QString File(const QString& name) const { return QDir(folder_.path()).filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const;
  QPlainTextEdit& Log() const {
    return *Control<QPlainTextEdit>(*dialog_, quillet::resource_id::kLogBox);
  }
  QTextBlock FindLine(const QString& text) const;
  bool OnTop() const { return dialog_->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }
  QPoint PointOn(const QTextBlock& line) const;

  QTemporaryDir folder_;
  OpenedUrls opened_;
  std::unique_ptr<CQuilletDlg> dialog_;
};

void LogDoubleClickTest::initTestCase() {
  PrepareProgram();
  QVERIFY(folder_.isValid());
  QVERIFY(QDir(folder_.path()).mkdir("my shots"));
}

void LogDoubleClickTest::init() {
  QDesktopServices::setUrlHandler("file", &opened_, "Open");
  opened_.urls.clear();
  dialog_ = std::make_unique<CQuilletDlg>();
  dialog_->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

void LogDoubleClickTest::cleanup() {
  dialog_.reset();
  QDesktopServices::unsetUrlHandler("file");
}

QString LogDoubleClickTest::Write(const QString& name, const QByteArray& bytes) const {
  const QString path = File(name);
  QDir().mkpath(QFileInfo(path).path());
  if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QTextBlock LogDoubleClickTest::FindLine(const QString& text) const {
  for (QTextBlock block = Log().document()->begin(); block.isValid(); block = block.next()) {
    if (block.text() == text) return block;
  }
  return {};
}

// A point inside the line's first word, where a user aims.
QPoint LogDoubleClickTest::PointOn(const QTextBlock& line) const {
  QTextCursor cursor(line);
  cursor.setPosition(line.position() + std::min(2, line.length() - 1));
  return Log().cursorRect(cursor).center();
}

void LogDoubleClickTest::double_click_on_a_report_line_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("button");
  QTest::addColumn<QString>("opens");  // empty: nothing

  const int left = Qt::LeftButton;
  QTest::newRow("converted") << kConverted + File("shot.bmp") + "." << left << File("shot.bmp");
  QTest::newRow("converted, spaces and dots") << kConverted + File("my shots/day 1.v2.bmp") + "." << left
                                              << File("my shots/day 1.v2.bmp");
  // Characters that mean something in a URL are part of the file name.
  QTest::newRow("converted, # and %") << kConverted + File("50% #2.bmp") + "." << left << File("50% #2.bmp");
  QTest::newRow("converted, right button") << kConverted + File("shot.bmp") + "." << int(Qt::RightButton) << "";
  QTest::newRow("error") << "Error: Couldn't open HTML-file: " + File("missing.html") << left << "";
  QTest::newRow("converting") << "Converting: " + File("shot.html") << left << "";
  QTest::newRow("no html-file") << "No html-file: " + File("notes.txt") << left << "";
  QTest::newRow("empty line") << "" << left << "";
  QTest::newRow("count line") << "--- Converted 3 of 5 files! ---" << left << "";
}

void LogDoubleClickTest::double_click_on_a_report_line() {
  QFETCH(QString, line);
  QFETCH(int, button);
  QFETCH(QString, opens);

  const QStringList dropped = {Write("shot.html", DirectPage()), Write("my shots/day 1.v2.html", DirectPage()),
                               Write("50% #2.html", DirectPage()), File("missing.html"),
                               Write("notes.txt", "not a page\n")};
  QVERIFY(DropAndWait(*dialog_, dropped));
  const QTextBlock block = FindLine(line);
  QVERIFY2(block.isValid(), qPrintable("not in the log: " + line));
  // The drop leaves the last lines at the top; bring this one there.
  Log().verticalScrollBar()->setValue(block.blockNumber());
  const QString text = Log().toPlainText();
  const int scrolled = Log().verticalScrollBar()->value();

  QVERIFY(OnTop());
  QTest::mouseDClick(Log().viewport(), Qt::MouseButton(button), Qt::NoModifier, PointOn(block));

  // The window stays above the others unless a viewer is coming up.
  QCOMPARE(OnTop(), opens.isEmpty());
  if (opens.isEmpty()) {
    QCOMPARE(opened_.urls, QList<QUrl>());
  } else {
    QCOMPARE(opened_.urls, QList<QUrl>{QUrl::fromLocalFile(opens)});
    QCOMPARE(opened_.urls[0].toLocalFile(), opens);
    QVERIFY(QFile::exists(opens));
  }
  // The log stays as it was: its text, read-only, its view, and at most
  // a selection within the clicked line.
  QCOMPARE(Log().toPlainText(), text);
  QVERIFY(Log().isReadOnly());
  QCOMPARE(Log().verticalScrollBar()->value(), scrolled);
  const QTextCursor selection = Log().textCursor();
  if (selection.hasSelection()) {
    QCOMPARE(Log().document()->findBlock(selection.selectionStart()).blockNumber(), block.blockNumber());
    QCOMPARE(Log().document()->findBlock(selection.selectionEnd()).blockNumber(), block.blockNumber());
  }
}

// The viewer gets the bitmap's name as its bytes, percent-encoded: text
// would have turned the odd byte into U+FFFD and named another file.
void LogDoubleClickTest::file_whose_name_is_no_utf8_opens_byte_for_byte() {
  const QByteArray folder = QFile::encodeName(folder_.path());
  {
    std::ofstream page(folder.toStdString() + "/odd\xff.html", std::ios::binary);
    const QByteArray bytes = DirectPage();
    page.write(bytes.constData(), bytes.size());
    QVERIFY(page.good());
  }
  const QUrl dropped = QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/odd%FF.html");
  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  QVERIFY(DropUrls(*dialog_, {dropped}));
  QVERIFY(finished.wait(60'000));
  const QTextBlock line = Log().document()->findBlockByNumber(3);
  QVERIFY2(line.text().startsWith(kConverted), qPrintable(line.text()));
  Log().verticalScrollBar()->setValue(line.blockNumber());

  QTest::mouseDClick(Log().viewport(), Qt::LeftButton, Qt::NoModifier, PointOn(line));

  QCOMPARE(opened_.urls.size(), 1);
  QCOMPARE(opened_.urls[0].toEncoded(), "file://" + folder.toPercentEncoding("/") + "/odd%FF.bmp");
}

void LogDoubleClickTest::only_files_the_batch_wrote_open_data() {
  QTest::addColumn<QString>("line_break");  // what the forging name holds

  QTest::newRow("line feed") << "\n";
  QTest::newRow("carriage return") << "\r";
  QTest::newRow("line separator") << QString(QChar(0x2028));
  QTest::newRow("paragraph separator") << QString(QChar(0x2029));
}

// A page whose name carries a line of its own, reporting some other file
// as converted: that file must not open from any line of the log.
void LogDoubleClickTest::only_files_the_batch_wrote_open() {
  QFETCH(QString, line_break);

  const QString target = Write("target.desktop", "[Desktop Entry]\n");
  const QString forging = Write("a" + line_break + kConverted + target + "." + line_break + "b.html", DirectPage());
  const QString plain = Write("plain.html", DirectPage());
  QVERIFY(DropAndWait(*dialog_, {forging, plain}));

  // One line per step, so the log holds exactly the report's nine lines
  // for two converted pages.
  QCOMPARE(Log().document()->blockCount(), 2 + 3 + 3 + 2);
  for (int line = 0; line < Log().document()->blockCount(); ++line) {
    const QTextBlock block = Log().document()->findBlockByNumber(line);
    Log().verticalScrollBar()->setValue(line);
    QTest::mouseDClick(Log().viewport(), Qt::LeftButton, Qt::NoModifier, PointOn(block));
  }
  const QString forging_bitmap = forging.chopped(4) + "bmp";
  QCOMPARE(opened_.urls, (QList<QUrl>{QUrl::fromLocalFile(forging_bitmap), QUrl::fromLocalFile(File("plain.bmp"))}));
  QVERIFY(QFile::exists(forging_bitmap));

  // A new drop forgets what the last one wrote.
  opened_.urls.clear();
  QVERIFY(DropAndWait(*dialog_, {File("notes.txt")}));
  Log().setPlainText(kConverted + File("plain.bmp") + ".");
  QTest::mouseDClick(Log().viewport(), Qt::LeftButton, Qt::NoModifier, PointOn(Log().document()->firstBlock()));
  QCOMPARE(opened_.urls, QList<QUrl>());
}

void LogDoubleClickTest::only_a_point_on_the_line_counts_data() {
  QTest::addColumn<int>("spot");
  QTest::addColumn<bool>("on_the_line");

  QTest::newRow("on the text") << int(kOnTheText) << true;
  QTest::newRow("right of the text") << int(kRightOfTheText) << true;
  QTest::newRow("below the last line") << int(kBelowTheLastLine) << false;
}

// The box shows empty space below its last line; the nearest line to a
// point there is the last one, yet the user clicked no line.
void LogDoubleClickTest::only_a_point_on_the_line_counts() {
  QFETCH(int, spot);
  QFETCH(bool, on_the_line);

  auto& log = *qobject_cast<quillet::LogBox*>(&Log());
  log.setPlainText("first\nsecond");
  const QTextBlock line = log.document()->lastBlock();
  const QRect viewport = log.viewport()->rect();
  QPoint point = PointOn(line);
  if (spot == kRightOfTheText) point.setX(viewport.right() - 2);
  if (spot == kBelowTheLastLine) point.setY(point.y() + 3 * log.fontMetrics().height());
  QVERIFY(viewport.contains(point));
  QSignalSpy clicked(&log, &quillet::LogBox::LineDoubleClicked);

  QTest::mouseDClick(log.viewport(), Qt::LeftButton, Qt::NoModifier, point);

  QCOMPARE(log.LineFromPoint(point), on_the_line ? 1 : -1);
  QCOMPARE(clicked.count(), on_the_line ? 1 : 0);
}

// The window steps back for the viewer, and stays on top again once the
// user has been in another window and comes back to it, or drops files.
void LogDoubleClickTest::window_stays_on_top_again_when_the_user_comes_back() {
  const QString page = Write("back.html", DirectPage());
  QVERIFY(DropAndWait(*dialog_, {page}));
  const QTextBlock line = FindLine(kConverted + File("back.bmp") + ".");
  QVERIFY(line.isValid());
  Log().verticalScrollBar()->setValue(line.blockNumber());
  auto open_viewer = [&] {
    QTest::mouseDClick(Log().viewport(), Qt::LeftButton, Qt::NoModifier, PointOn(line));
  };

  open_viewer();
  QCOMPARE(opened_.urls.size(), 1);
  QVERIFY(!OnTop());
  // Still the active window: the viewer has not taken over yet.
  QEvent activated(QEvent::WindowActivate);
  QApplication::sendEvent(dialog_.get(), &activated);
  QVERIFY(!OnTop());
  QEvent deactivated(QEvent::WindowDeactivate);
  QApplication::sendEvent(dialog_.get(), &deactivated);
  QVERIFY(!OnTop());
  QApplication::sendEvent(dialog_.get(), &activated);
  QVERIFY(OnTop());
  QVERIFY(dialog_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  open_viewer();
  QVERIFY(!OnTop());
  QVERIFY(DropAndWait(*dialog_, {page}));
  QVERIFY(OnTop());
}

}  // namespace

QTEST_MAIN(LogDoubleClickTest)
#include "log_double_click_test.moc"
