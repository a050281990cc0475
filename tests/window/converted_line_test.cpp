// Which lines of the log name a converted file, and the file they name.
#include <optional>

#include <QtTest>

#include "window/converted_line.h"

namespace {

// The start of every matching line, with its trailing space; the rows append a path and the final
// dot.
const QString kConverted = QStringLiteral("Converted HTML-file successfully to ");

class ConvertedLineTest : public QObject {
  Q_OBJECT

 private slots:
  void names_the_converted_file_data();
  void names_the_converted_file();
};

// The first six rows must yield a file, the others none. The empty path of those others is never
// compared.
void ConvertedLineTest::names_the_converted_file_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<bool>("converted");
  QTest::addColumn<QString>("path");

  QTest::newRow("bitmap") << kConverted + "/tmp/a.bmp." << true << "/tmp/a.bmp";
  QTest::newRow("spaces and dots") << kConverted + "/home/ann/my shots/day 1.v2.bmp." << true
                                   << "/home/ann/my shots/day 1.v2.bmp";
  // Just one dot is taken off, since a path may end in a dot itself.
  QTest::newRow("only the last dot ends the line") << kConverted + "/tmp/a.bmp.." << true << "/tmp/a.bmp.";
  QTest::newRow("relative PNG") << kConverted + "shot.png." << true << "shot.png";
  QTest::newRow("spaces at both ends of the path") << kConverted + " a.bmp ." << true << " a.bmp ";
  // Only the phrase at the start of the line counts. Cutting at its last occurrence would leave
  // x.bmp as the path.
  QTest::newRow("the phrase inside the path") << kConverted + "/tmp/" + kConverted + "x.bmp." << true
                                              << "/tmp/" + kConverted + "x.bmp";

  QTest::newRow("no final dot") << kConverted + "/tmp/a.bmp" << false << "";
  // Between phrase and dot nothing is left, and an empty path counts as no file.
  QTest::newRow("no path") << kConverted + "." << false << "";
  QTest::newRow("the phrase alone") << kConverted << false << "";
  QTest::newRow("indented") << " " + kConverted + "/tmp/a.bmp." << false << "";
  QTest::newRow("other case") << "converted HTML-file successfully to /tmp/a.bmp." << false << "";
  QTest::newRow("the phrase after other text") << "Error: " + kConverted + "/tmp/a.bmp." << false << "";
  QTest::newRow("converting") << "Converting: /tmp/a.html" << false << "";
  QTest::newRow("error") << "Error: Couldn't open HTML-file: /tmp/a.html" << false << "";
  // The final dot alone is not enough: here it belongs to the name of a file that was passed over.
  QTest::newRow("no html-file ending in a dot") << "No html-file: /tmp/notes." << false << "";
  QTest::newRow("count") << "--- Converted 2 of 7 files! ---" << false << "";
  QTest::newRow("empty") << "" << false << "";
}

void ConvertedLineTest::names_the_converted_file() {
  QFETCH(QString, line);
  QFETCH(bool, converted);
  QFETCH(QString, path);

  const std::optional<QString> named = quillet::ConvertedFileOf(line);
  // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only when
  // there is a value.
  QCOMPARE(named.has_value(), converted);
  if (converted) QCOMPARE(*named, path);
}

}  // namespace

// No application object is made, as the test works on strings alone.
QTEST_APPLESS_MAIN(ConvertedLineTest)
#include "converted_line_test.moc"
