// The window's command line: help and version answered without a display,
// one line and exit status 1 without one, and files given at start
// converted at once as a drop of them, by the real program.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include "window_qt/application_setup.h"
#include "window_test_support.h"

using quillet::WindowCommandLine;
using Request = quillet::WindowCommandLine::Request;

// Lets the test columns carry these types. The macro specialises a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The macro must be a string literal, since QStringLiteral is applied to it.
const QString kProgram = QStringLiteral(QUILLET_WINDOW_PROGRAM);

// An environment with no display of any kind.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: a platform named there, such as offscreen, would let the program
  // open its window without a display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  return environment;
}

struct Finished {
  // Stays -1 when a run fails, so such a run cannot pass for one that ended with 0 or 1.
  int status = -1;
  QByteArray out;
  QByteArray err;
};

Finished Run(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(kProgram, arguments);
  // A program that does not start, takes longer than 30 seconds or crashes gives the default
  // result. One that is still running is killed when `process` is destroyed.
  if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void reading_data();
  void reading();
  void answers_without_a_display_data();
  void answers_without_a_display();
  void files_given_at_start_are_converted_at_once();
};

// Relative names are expected under /home/me, the folder that reading() hands over as the current
// one.
void CommandLineTest::reading_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<Request>("request");
  QTest::addColumn<std::vector<std::string>>("files");

  using Files = std::vector<std::string>;
  QTest::newRow("nothing") << QStringList{} << Request::OpenWindow << Files{};
  QTest::newRow("absolute and relative")
      << QStringList{"/caps/a.html", "b.html", "sub/c.txt"} << Request::OpenWindow
      << Files{"/caps/a.html", "/home/me/b.html", "/home/me/sub/c.txt"};
  // Behind "--" even "--help" is a file name and is joined to the folder like the others.
  QTest::newRow("-- ends the options") << QStringList{"--", "--help", "-x.html"} << Request::OpenWindow
                                       << Files{"/home/me/--help", "/home/me/-x.html"};
  QTest::newRow("help") << QStringList{"a.html", "--help"} << Request::Help << Files{};
  QTest::newRow("-h") << QStringList{"-h"} << Request::Help << Files{};
  // The request for the version outranks the mistake that the unknown option would otherwise be.
  QTest::newRow("version after an unknown option") << QStringList{"-platform", "--version"} << Request::Version
                                                   << Files{};
  // A mistake does not discard the files: a.html is still made absolute, and reading() compares
  // it.
  QTest::newRow("unknown option") << QStringList{"--png", "a.html"} << Request::Mistake
                                  << Files{"/home/me/a.html"};
}

void CommandLineTest::reading() {
  QFETCH(QStringList, arguments);
  QFETCH(Request, request);
  QFETCH(std::vector<std::string>, files);

  // The program's own name comes first, as in argv, and must not turn up among the files.
  std::vector<std::string> line = {"quillet"};
  for (const QString& argument : arguments) line.push_back(argument.toStdString());
  const WindowCommandLine read = quillet::ReadWindowCommandLine(line, "/home/me");
  QCOMPARE(read.request, request);
  // For Help and Version the files are not compared, so the empty lists in those rows demand
  // nothing.
  if (request == Request::OpenWindow || request == Request::Mistake) QVERIFY(read.files == files);
  // A message must be there exactly when the request is Mistake; for the other requests both sides
  // are true.
  QCOMPARE(read.mistake.empty(), request != Request::Mistake);
}

void CommandLineTest::answers_without_a_display_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("out");  // the start of standard output
  QTest::addColumn<QByteArray>("err");

  QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("quillet " QUILLET_VERSION "\n")
                           << QByteArray();
  QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: quillet [--] [FILE]...\n")
                        << QByteArray();
  QTest::newRow("the window") << QStringList{} << 1 << QByteArray()
                              << QByteArray("quillet: no display to open the window on\n");
  QTest::newRow("the window with files") << QStringList{"a.html"} << 1 << QByteArray()
                                         << QByteArray("quillet: no display to open the window on\n");
}

void CommandLineTest::answers_without_a_display() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QByteArray, out);
  QFETCH(QByteArray, err);

  const Finished finished = Run(arguments, WithoutDisplay());
  QCOMPARE(finished.status, status);
  QVERIFY2(finished.out.startsWith(out), finished.out.constData());
  // Every text starts with an empty one, so the check above passes whatever was printed when `out`
  // is empty. This one then demands that nothing was.
  QCOMPARE(finished.out.isEmpty(), out.isEmpty());
  // Unlike standard output, the error text is compared whole, so an extra warning fails the row.
  QCOMPARE(finished.err, err);
}

// The program is ended by a signal once the pages are converted, as a
// session's end would end it.
void CommandLineTest::files_given_at_start_are_converted_at_once() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(quillet::window_testing::WriteFile(folder.filePath("a.html"), quillet::window_testing::DirectPage()));
  QVERIFY(quillet::window_testing::WriteFile(folder.filePath("b.html"), quillet::window_testing::DirectPage()));

  // Declared after the folder and so destroyed before it: when a check below fails, the program is
  // killed before its folder is removed.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  // The first file is given relative to this folder and the second with its full path, so both
  // forms are tried.
  process.setWorkingDirectory(folder.path());
  process.start(kProgram, {"a.html", folder.filePath("b.html")});
  QVERIFY(process.waitForStarted());

  const qint64 bitmap_size = quillet::window_testing::kDirectPageBitmapSize;
  // A missing file has size 0, so this polls until b.bmp has all its 54 + 6 = 60 bytes. b.html is
  // given last, which is why a.bmp is expected to be complete by then and is checked without
  // waiting.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.filePath("b.bmp")).size() == bitmap_size, 30'000);
  QCOMPARE(QFileInfo(folder.filePath("a.bmp")).size(), bitmap_size);
  // Converting the files must not end the program; its window stays open.
  QCOMPARE(process.state(), QProcess::Running);
  process.terminate();
  QVERIFY(process.waitForFinished(10'000));
}

}  // namespace

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
