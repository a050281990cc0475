// The main window's own behaviour: its welcome text, how it ends, its icon
// and the application that runs it.
#include <memory>

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include "window_qt/quillet_app.h"
#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CQuilletDlg;

namespace {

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
  void icon_is_the_window_icon_and_the_drag_icon();
  void icon_file_holds_three_sizes_in_two_colour_depths();
  void minimized_window_paints_the_icon_centred_data();
  void minimized_window_paints_the_icon_centred();
  void application_runs_the_dialog_and_then_ends();

 private:
  QPlainTextEdit* LogBox() const {
    return qobject_cast<QPlainTextEdit*>(dialog_->GetDlgItem(quillet::resource_id::kLogBox));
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
  QTest::newRow("F1 does nothing") << int(kHelpKey) << false << cancel;
}

void MainDialogTest::ending() {
  QFETCH(int, ending);
  QFETCH(bool, ends);
  QFETCH(int, result);

  switch (ending) {
    case kEscape: QTest::keyClick(dialog_.get(), Qt::Key_Escape); break;
    case kEnter: QTest::keyClick(dialog_.get(), Qt::Key_Return); break;
    case kEnterInLogBox:
      LogBox()->setFocus();
      QTest::keyClick(LogBox(), Qt::Key_Return);
      break;
    case kCloseBox: dialog_->close(); break;
    case kHelpKey: QTest::keyClick(dialog_.get(), Qt::Key_F1); break;
  }
  QCOMPARE(dialog_->isVisible(), !ends);
  QCOMPARE(dialog_->result(), result);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(LogBox()->toPlainText(), kWelcome);
}

void MainDialogTest::icon_is_the_window_icon_and_the_drag_icon() {
  const QIcon icon = dialog_->OnQueryDragIcon();
  QVERIFY(!icon.isNull());
  QCOMPARE(dialog_->windowIcon().cacheKey(), icon.cacheKey());
  QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

// The directory of the Windows icon file: six images, each size in 16
// colours and in 32-bit colour.
void MainDialogTest::icon_file_holds_three_sizes_in_two_colour_depths() {
  const QByteArray ico = quillet::window_testing::ReadFile(":/icons/quillet.ico");
  QVERIFY(ico.size() > 6);
  const auto* bytes = reinterpret_cast<const uchar*>(ico.constData());
  QCOMPARE(qFromLittleEndian<quint16>(bytes + 2), quint16(1));  // an icon, not a cursor
  const int count = qFromLittleEndian<quint16>(bytes + 4);
  QVERIFY(ico.size() >= 6 + 16 * count);

  QSet<QPair<int, int>> images;  // (size, bits per pixel)
  for (int i = 0; i < count; ++i) {
    const uchar* entry = bytes + 6 + 16 * i;
    QCOMPARE(entry[0], entry[1]);
    images.insert({entry[0], qFromLittleEndian<quint16>(entry + 6)});
    const quint32 size = qFromLittleEndian<quint32>(entry + 8);
    const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
    QVERIFY(quint64(offset) + size <= quint64(ico.size()));
  }
  QCOMPARE(count, 6);
  QCOMPARE(images, (QSet<QPair<int, int>>{{48, 4}, {32, 4}, {16, 4}, {48, 32}, {32, 32}, {16, 32}}));
  QCOMPARE(QImage(":/icons/quillet.ico").size(), QSize(48, 48));
}

void MainDialogTest::minimized_window_paints_the_icon_centred_data() {
  QTest::addColumn<bool>("minimized");
  QTest::newRow("minimized") << true;
  QTest::newRow("normal") << false;
}

// Only the window's own painting is rendered, without its controls.
void MainDialogTest::minimized_window_paints_the_icon_centred() {
  QFETCH(bool, minimized);
  if (minimized) dialog_->showMinimized();
  QCOMPARE(dialog_->isMinimized(), minimized);

  QImage painted(dialog_->size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::magenta);
  dialog_->render(&painted, {}, {}, QWidget::DrawWindowBackground);

  QImage expected(dialog_->size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(dialog_->palette().window().color());
  if (minimized) {
    // The system's large icon is 32 pixels: x = (width - 32 + 1) / 2.
    QPainter painter(&expected);
    painter.drawPixmap((dialog_->width() - 31) / 2, (dialog_->height() - 31) / 2,
                       dialog_->OnQueryDragIcon().pixmap(32, 32));
  }
  QCOMPARE(painted, expected);
}

void MainDialogTest::application_runs_the_dialog_and_then_ends() {
  dialog_.reset();
  quillet::CQuilletApp app;
  bool ran_as_main_window = false;
  QTimer::singleShot(0, [&app, &ran_as_main_window] {
    auto* running = qobject_cast<CQuilletDlg*>(QApplication::activeModalWidget());
    ran_as_main_window = running != nullptr && app.MainWindow() == running && running->isVisible();
    if (running != nullptr) QTest::keyClick(running, Qt::Key_Escape);
  });
  QCOMPARE(app.InitInstance(), false);
  QVERIFY(ran_as_main_window);
  QCOMPARE(app.MainWindow(), nullptr);
}

}  // namespace

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
