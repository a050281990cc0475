// The main window's own behaviour: its welcome text, how it ends and its
// icon.
#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QtEndian>
#include <QtTest>

#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CQuilletDlg;
using quillet::window_testing::Control;

namespace {

// Exercises the idle main window and its icons. Each test gets a fresh, exposed dialog from
// init(), which cleanup() destroys, so an ending in one test or row cannot carry over into the
// next. The ending test is driven by a table of rows, each pairing a way to end the window with
// the visibility and dialog result expected afterwards. The icon tests look at the window's icon
// through QIcon and at the embedded icon file byte by byte.
const QString kWelcome =
    "Drag & Drop some files onto the window to convert them!                   \n"
    "The converted files are saved in the same folder as the input files and\n"
    "they have thesame name.\n"
    "\n"
    "By the Quillet developers";

// How a test tries to end the window.
enum Ending { kEscape, kEnter, kEnterInLogBox, kCloseBox, kHelpKey };

class MainDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quillet::window_testing::PrepareProgram(); }
  void init();
  void cleanup() { dialog_.reset(); }

  void shows_the_welcome_text();
  void ending_data();
  void ending();
  void window_icon_comes_in_every_size_up_to_256();
  void icon_file_holds_three_sizes_in_two_colour_depths();

 private:
  QPlainTextEdit* LogBox() const {
    return Control<QPlainTextEdit>(*dialog_, quillet::resource_id::kLogBox);
  }

  std::unique_ptr<CQuilletDlg> dialog_;
};

void MainDialogTest::init() {
  dialog_ = std::make_unique<CQuilletDlg>();
  dialog_->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
}

void MainDialogTest::shows_the_welcome_text() {
  QVERIFY(LogBox() != nullptr);
  QCOMPARE(LogBox()->toPlainText(), kWelcome);
}

void MainDialogTest::ending_data() {
  QTest::addColumn<int>("ending");
  QTest::addColumn<bool>("ends");
  QTest::addColumn<int>("result");

  const int ok = QDialog::Accepted;
  const int cancel = QDialog::Rejected;
  QTest::newRow("Esc") << int(kEscape) << true << cancel;
  QTest::newRow("Enter presses End") << int(kEnter) << true << ok;
  QTest::newRow("Enter in the log box presses End") << int(kEnterInLogBox) << true << ok;
  QTest::newRow("close box") << int(kCloseBox) << true << cancel;
  // A QDialog's result starts out as Rejected, so this row expects cancel although nothing has
  // ended the window.
  QTest::newRow("F1 does nothing") << int(kHelpKey) << false << cancel;
}

void MainDialogTest::ending() {
  QFETCH(int, ending);
  QFETCH(bool, ends);
  QFETCH(int, result);

  switch (ending) {
    case kEscape: QTest::keyClick(dialog_.get(), Qt::Key_Escape); break;
    case kEnter: QTest::keyClick(dialog_.get(), Qt::Key_Return); break;
    // The key goes to the log box itself rather than to the dialog, so this row passes only if the
    // press still has the effect of End from there.
    case kEnterInLogBox:
      LogBox()->setFocus();
      QTest::keyClick(LogBox(), Qt::Key_Return);
      break;
    case kCloseBox: dialog_->close(); break;
    case kHelpKey: QTest::keyClick(dialog_.get(), Qt::Key_F1); break;
  }
  // An ended dialog is hidden, not deleted: dialog_ still owns it, so its result and log text can
  // be read below.
  QCOMPARE(dialog_->isVisible(), !ends);
  QCOMPARE(dialog_->result(), result);
  // No message or help box may have opened, which matters most for F1.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(LogBox()->toPlainText(), kWelcome);
}

void MainDialogTest::window_icon_comes_in_every_size_up_to_256() {
  const QIcon icon = dialog_->windowIcon();
  QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  // QIcon::pixmap() may return a smaller pixmap than asked for, so equal sizes show that each
  // listed size is really delivered.
  for (const QSize& size : icon.availableSizes()) QCOMPARE(icon.pixmap(size).size(), size);
}

// The directory of the Windows icon file: six images, each size in 16
// colours and in 32-bit colour.
void MainDialogTest::icon_file_holds_three_sizes_in_two_colour_depths() {
  const QByteArray ico = quillet::window_testing::ReadFile(":/icons/quillet.ico");
  QVERIFY(ico.size() > 6);
  const auto* bytes = reinterpret_cast<const uchar*>(ico.constData());
  QCOMPARE(qFromLittleEndian<quint16>(bytes + 2), quint16(1));  // an icon, not a cursor
  const int count = qFromLittleEndian<quint16>(bytes + 4);
  // The header takes 6 bytes and each entry 16, so six images need at least 102 bytes. A failed
  // check returns here, before the loop could read past the end.
  QVERIFY(ico.size() >= 6 + 16 * count);

  QSet<QPair<int, int>> images;  // (size, bits per pixel)
  for (int i = 0; i < count; ++i) {
    const uchar* entry = bytes + 6 + 16 * i;
    QCOMPARE(entry[0], entry[1]);
    images.insert({entry[0], qFromLittleEndian<quint16>(entry + 6)});
    const quint32 size = qFromLittleEndian<quint32>(entry + 8);
    const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
    // Widened to 64 bits so that a large offset plus size cannot wrap around and pass.
    QVERIFY(quint64(offset) + size <= quint64(ico.size()));
  }
  // The set merges equal entries, so the count is compared too: a seventh, repeated image would
  // show only here.
  QCOMPARE(count, 6);
  QCOMPARE(images, (QSet<QPair<int, int>>{{48, 4}, {32, 4}, {16, 4}, {48, 32}, {32, 32}, {16, 32}}));
  QCOMPARE(QImage(":/icons/quillet.ico").size(), QSize(48, 48));
}

}  // namespace

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
