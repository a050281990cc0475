// Dropping files onto the main window: which drags it takes, the report in
// the log box with its failures standing out, the progress bar, the view
// at the end, the bitmaps or PNGs.
#include <fstream>
#include <iterator>
#include <string>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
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

// Whether any of the line's text is drawn in a colour of its own.
bool StandsOut(const QTextBlock& line) {
  for (auto fragment = line.begin(); !fragment.atEnd(); ++fragment) {
    if (fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush)) return true;
  }
  return false;
}

// What a file of the end_of_batch_view rows holds, by its name.
QByteArray ContentFor(const QString& name) {
  if (name.startsWith("bad")) return "2\n0\n0\n";
  return name.endsWith(".html") ? DirectPage() : QByteArray("not a page\n");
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
  void failures_stand_out_and_the_text_stays_the_report();
  void end_of_batch_view_data();
  void end_of_batch_view();
  void log_menu_copies_the_whole_report();
  void png_entry_makes_drops_write_pngs();

 private:
  QString Write(const QString& name, const QByteArray& bytes);
  QPlainTextEdit& Log() const {
    return *Control<QPlainTextEdit>(*dialog_, quillet::resource_id::kLogBox);
  }
  QProgressBar& Progress() const {
    return *Control<QProgressBar>(*dialog_, quillet::resource_id::kProgressBar);
  }

  QTemporaryDir folder_;
  std::unique_ptr<CQuilletDlg> dialog_;
};

void DropFilesTest::init() {
  QVERIFY(folder_.isValid());
  QSettings().clear();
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

  // The first failure stands at the top of the box.
  QCOMPARE(TopLine(Log()), "No html-file: " + upper);
  QCOMPARE(Log().verticalScrollBar()->value(), 5);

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
  QStringList files = {Write(QString(200, 'w') + ".html", DirectPage())};
  for (int i = 0; i < 20; ++i) files << Write(QString("n%1.html").arg(i), DirectPage());

  QVERIFY(DropAndWait(*dialog_, files));
  QApplication::processEvents();

  QVERIFY(!TopLine(Log()).startsWith("Converting: " + files[0]));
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

// Errors and files that are no pages are drawn in a colour of their own,
// every other line as it was; the text is the report, word for word.
void DropFilesTest::failures_stand_out_and_the_text_stays_the_report() {
  const QString page = Write("fine.html", DirectPage());
  const QString broken = Write("broken.html", "2\n0\n0\n");
  const QString notes = Write("notes.txt", "not a page\n");
  // A name that reads like an error stands out no more than its line.
  const QString posing = Write("Error: posing.html", DirectPage());
  QVERIFY(DropAndWait(*dialog_, {page, broken, notes, posing}));

  const QStringList lines = Log().toPlainText().split('\n');
  QCOMPARE(lines.size(), 2 + 3 + 3 + 2 + 3 + 2);
  QVERIFY(lines[6].startsWith("Error: "));
  QCOMPARE(lines[8], "No html-file: " + notes);
  for (int line = 0; line < lines.size(); ++line) {
    const bool failure = line == 6 || line == 8;
    QVERIFY2(StandsOut(Log().document()->findBlockByNumber(line)) == failure, qPrintable(lines[line]));
  }
}

void DropFilesTest::end_of_batch_view_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("top");  // the name on the top line; empty: the fifth line from the end

  QStringList pages;
  for (int i = 0; i < 9; ++i) pages << QString("p%1.html").arg(i);
  QTest::newRow("no failure: the last lines") << pages << "";
  QTest::newRow("a page that failed early") << QStringList{"p.html", "bad.html"} + pages << "Converting: bad.html";
  QTest::newRow("a file that is no page early") << QStringList{"notes.txt"} + pages << "No html-file: notes.txt";
  QTest::newRow("first failure among the last lines") << pages + QStringList{"notes.txt"} << "";
}

// The last lines of the report stand at the top of the box, unless a
// failure above them would be out of sight: then the first failure does.
void DropFilesTest::end_of_batch_view() {
  QFETCH(QStringList, names);
  QFETCH(QString, top);

  QStringList files;
  for (const QString& name : names) files << Write(name, ContentFor(name));
  QVERIFY(DropAndWait(*dialog_, files));

  const QStringList lines = Log().toPlainText().split('\n');
  const QString top_line = QString(top).replace(": ", ": " + folder_.path() + '/');
  const int expected = top.isEmpty() ? int(lines.size()) - 5 : int(lines.indexOf(top_line));
  QVERIFY(expected > 0);
  QCOMPARE(Log().verticalScrollBar()->value(), expected);
  QCOMPARE(TopLine(Log()), lines[expected]);
}

void DropFilesTest::log_menu_copies_the_whole_report() {
  QStringList files;
  for (int i = 0; i < 30; ++i) files << Write(QString("n%1.txt").arg(i), "x");
  QVERIFY(DropAndWait(*dialog_, files));
  QApplication::clipboard()->clear();

  QWidget& viewport = *Log().viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), viewport.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&viewport, &click);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(menu != nullptr);
  auto* copy = menu->findChild<QAction*>("copyReport");
  QVERIFY(copy != nullptr);
  QVERIFY(menu->actions().contains(copy));
  QVERIFY(copy->isEnabled());
  copy->trigger();
  menu->close();

  QCOMPARE(QApplication::clipboard()->text(), Log().toPlainText());
  QVERIFY(QApplication::clipboard()->text().endsWith("--- Converted 0 of 30 files! ---"));
}

void DropFilesTest::png_entry_makes_drops_write_pngs() {
  dialog_->OnSysCommand(quillet::resource_id::kPngCommand);
  QVERIFY(dialog_->WritesPng());
  const QString page = Write("shot.html", DirectPage());

  QVERIFY(DropAndWait(*dialog_, {page}));

  const QString converted = "Converted HTML-file successfully to " + folder_.filePath("shot.png") + ".";
  QVERIFY(Log().toPlainText().contains(converted));
  QVERIFY(ReadFile(folder_.filePath("shot.png")).startsWith("\x89PNG\r\n\x1a\n"));
  QVERIFY(!QFile::exists(folder_.filePath("shot.bmp")));
}

}  // namespace

QTEST_MAIN(DropFilesTest)
#include "drop_files_test.moc"
