// Dropping files onto the main window: which drags it takes, the report in
// the log box, the progress bar, the scroll to the end, the bitmaps.
#include <fstream>
#include <iterator>
#include <string>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUrl>
#include <QtTest>

#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CQuilletDlg;
using namespace quillet::window_testing;

namespace {

// An expected log line ending in this matches any line with its start.
const QString kAnyRest = QStringLiteral("\u2026");

void CompareLines(const QStringList& actual, const QStringList& expected) {
  QCOMPARE(actual.size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    const QString& line = expected[i];
    if (line.endsWith(kAnyRest)) {
      QVERIFY2(actual[i].startsWith(line.chopped(1)), qPrintable(actual[i]));
    } else {
      QCOMPARE(actual[i], line);
    }
  }
}

// The line at the top of the log box's view.
QString TopLine(QPlainTextEdit& log) {
  return log.cursorForPosition(QPoint(1, 1)).block().text();
}

class DropFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { PrepareProgram(); }
  void init();
  void cleanup() { dialog_.reset(); }

  void takes_only_local_files_as_a_copy_data();
  void takes_only_local_files_as_a_copy();
  void drop_converts_pages_and_reports_every_file();
  void second_drop_replaces_the_log();
  void drop_on_the_log_box_reaches_the_window();
  void horizontal_bar_covers_a_long_line_out_of_view();
  void name_that_is_no_utf8_is_converted_byte_for_byte();

 private:
  QString Write(const QString& name, const QByteArray& bytes);
  QPlainTextEdit& Log() const {
    return *qobject_cast<QPlainTextEdit*>(dialog_->GetDlgItem(quillet::resource_id::kLogBox));
  }
  QProgressBar& Progress() const {
    return *qobject_cast<QProgressBar*>(dialog_->GetDlgItem(quillet::resource_id::kProgressBar));
  }

  QTemporaryDir folder_;
  std::unique_ptr<CQuilletDlg> dialog_;
};

void DropFilesTest::init() {
  QVERIFY(folder_.isValid());
  dialog_ = std::make_unique<CQuilletDlg>();
  dialog_->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

QString DropFilesTest::Write(const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder_.path()).filePath(name);
  QDir().mkpath(QFileInfo(path).path());
  if (!WriteFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

void DropFilesTest::takes_only_local_files_as_a_copy_data() {
  QTest::addColumn<QList<QUrl>>("urls");  // none: text only
  QTest::addColumn<int>("possible");
  QTest::addColumn<bool>("taken");

  const QUrl file = QUrl::fromLocalFile("/tmp/page.html");
  const QUrl web("https://example.org/page.html");
  const int copy = Qt::CopyAction;
  const int copy_or_move = Qt::CopyAction | Qt::MoveAction;
  QTest::newRow("local files") << QList<QUrl>{file, QUrl::fromLocalFile("/tmp/b.txt")} << copy << true;
  QTest::newRow("move offered: copied") << QList<QUrl>{file} << copy_or_move << true;
  QTest::newRow("move only") << QList<QUrl>{file} << int(Qt::MoveAction) << false;
  QTest::newRow("web address") << QList<QUrl>{web} << copy << false;
  QTest::newRow("file and web address") << QList<QUrl>{file, web} << copy << false;
  QTest::newRow("file of another machine") << QList<QUrl>{QUrl("file://server/tmp/page.html")} << copy << false;
  QTest::newRow("file of localhost") << QList<QUrl>{QUrl("file://localhost/tmp/page.html")} << copy << true;
  QTest::newRow("text") << QList<QUrl>() << copy << false;
}

void DropFilesTest::takes_only_local_files_as_a_copy() {
  QFETCH(QList<QUrl>, urls);
  QFETCH(int, possible);
  QFETCH(bool, taken);

  QMimeData data;
  if (urls.isEmpty()) {
    data.setText("/tmp/page.html");
  } else {
    data.setUrls(urls);
  }
  Qt::DropAction action = Qt::IgnoreAction;
  QCOMPARE(DragEnter(*dialog_, data, Qt::DropActions(possible), &action), taken);
  if (taken) QCOMPARE(action, Qt::CopyAction);
}

void DropFilesTest::drop_converts_pages_and_reports_every_file() {
  const QString page = Write("a.html", DirectPage());
  const QString upper = Write("B.HTML", DirectPage());
  const QString short_extension = Write("c.htm", DirectPage());
  const QString broken = Write("broken.html", "2\n0\n0\n");
  const QString missing = QDir(folder_.path()).filePath("missing.html");
  const QString notes = Write("notes.txt", "not a page\n");
  // Longer than the 259 characters some platforms cut paths to.
  const QString deep = Write(QString(150, 'd') + '/' + QString(120, 'p') + ".html", DirectPage());
  QVERIFY(deep.size() > 259);
  const QString deep_bitmap = deep.chopped(4) + "bmp";

  QVERIFY(DropAndWait(*dialog_, {page, upper, short_extension, broken, missing, notes, deep}));

  const QString report = Log().toPlainText();
  CompareLines(report.split('\n'),
               QStringList{"7 files to convert...", "",
                "Converting: " + page, "Converted HTML-file successfully to " + folder_.filePath("a.bmp") + ".", "",
                "No html-file: " + upper, "",
                "No html-file: " + short_extension, "",
                "Converting: " + broken, "Error: " + kAnyRest, "",
                "Converting: " + missing, "Error: Couldn't open HTML-file: " + missing, "",
                "No html-file: " + notes, "",
                "Converting: " + deep, "Converted HTML-file successfully to " + deep_bitmap + ".", "",
                "", "--- Converted 2 of 7 files! ---"});

  QCOMPARE(Progress().minimum(), 0);
  QCOMPARE(Progress().maximum(), 7);
  QCOMPARE(Progress().value(), 7);

  // The last five lines stand at the top of the box.
  const QStringList lines = report.split('\n');
  QCOMPARE(TopLine(Log()), lines[lines.size() - 5]);
  QCOMPARE(Log().verticalScrollBar()->value(), lines.size() - 5);

  for (const QString& bitmap : {folder_.filePath("a.bmp"), deep_bitmap}) {
    const QByteArray bytes = ReadFile(bitmap);
    QCOMPARE(bytes.size(), kDirectPageBitmapSize);
    QVERIFY(bytes.startsWith("BM"));
    QCOMPARE(bytes.right(8), QByteArray("\x0a\x14\x1e\x28\x32\x3c\x00\x00", 8));
  }
  for (const char* name : {"B.bmp", "B.HTML.bmp", "c.bmp", "broken.bmp", "missing.bmp"}) {
    QVERIFY2(!QFile::exists(folder_.filePath(name)), name);
  }
}

void DropFilesTest::second_drop_replaces_the_log() {
  QVERIFY(DropAndWait(*dialog_, {Write("one.txt", "x"), Write("two.txt", "x"), Write("three.txt", "x")}));
  QCOMPARE(Progress().maximum(), 3);
  const QString page = Write("again.html", DirectPage());

  QVERIFY(DropAndWait(*dialog_, {page}));

  QCOMPARE(Log().toPlainText(),
           "1 files to convert...\n\nConverting: " + page + "\nConverted HTML-file successfully to " +
               folder_.filePath("again.bmp") + ".\n\n\n--- Converted 1 of 1 files! ---");
  QCOMPARE(Progress().maximum(), 1);
  QCOMPARE(Progress().value(), 1);
  QCOMPARE(TopLine(Log()), "Converting: " + page);  // seven lines, the last five at the top
}

void DropFilesTest::drop_on_the_log_box_reaches_the_window() {
  const QString page = Write("onlog.html", DirectPage());
  QVERIFY(DropAndWait(*dialog_, *Log().viewport(), {page}));
  QVERIFY(Log().toPlainText().startsWith("1 files to convert...\n\nConverting: " + page + '\n'));
  QVERIFY(QFile::exists(folder_.filePath("onlog.bmp")));
}

// The box lays lines out only when they come into view; a long line that
// scrolled by unseen must still widen the horizontal bar.
void DropFilesTest::horizontal_bar_covers_a_long_line_out_of_view() {
  QStringList files = {Write(QString(200, 'w') + ".txt", "x")};
  for (int i = 0; i < 20; ++i) files << Write(QString("n%1.txt").arg(i), "x");

  QVERIFY(DropAndWait(*dialog_, files));
  QApplication::processEvents();

  QVERIFY(!TopLine(Log()).startsWith("No html-file: " + files[0]));
  QVERIFY(Log().horizontalScrollBar()->maximum() > 0);
}

// The file manager hands over a name that is no UTF-8 percent-encoded in
// its URL; a decoy beside it bears the name that decoding the odd byte to
// U+FFFD would give.
void DropFilesTest::name_that_is_no_utf8_is_converted_byte_for_byte() {
  const QByteArray folder = QFile::encodeName(folder_.path());
  QVERIFY(WriteFile(QFile::decodeName(folder + "/n\xef\xbf\xbd.html"), "1\n"));
  const std::string page = (folder + "/n\xff.html").toStdString();
  {
    std::ofstream file(page, std::ios::binary);
    const QByteArray bytes = DirectPage();
    file.write(bytes.constData(), bytes.size());
    QVERIFY(file.good());
  }
  const QUrl url = QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/n%FF.html");
  QVERIFY(!url.toLocalFile().contains(QChar(0xFF)));  // Qt's own reading would lose the byte

  QSignalSpy finished(dialog_.get(), &CQuilletDlg::BatchFinished);
  QVERIFY(DropUrls(*dialog_, {url}));
  QVERIFY(finished.wait(60'000));

  std::ifstream bitmap(folder.toStdString() + "/n\xff.bmp", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(bitmap)), std::istreambuf_iterator<char>());
  QCOMPARE(int(bytes.size()), kDirectPageBitmapSize);
  QVERIFY(!QFile::exists(QFile::decodeName(folder + "/n\xef\xbf\xbd.bmp")));
  // The log shows the odd byte readably.
  const QString shown = QFile::decodeName(folder) + "/n\\xFF";
  QCOMPARE(Log().toPlainText(), "1 files to convert...\n\nConverting: " + shown +
                                    ".html\nConverted HTML-file successfully to " + shown +
                                    ".bmp.\n\n\n--- Converted 1 of 1 files! ---");
}

}  // namespace

QTEST_MAIN(DropFilesTest)
#include "drop_files_test.moc"
