// The two dialogs as the user sees them before doing anything: controls,
// texts, layout in dialog units, window kind, focus and position.
#include <memory>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "resources/dialog_templates.h"
#include "resources/resources.h"
#include "window_qt/about_dlg.h"
#include "window_qt/quillet_dlg.h"
#include "window_test_support.h"

using quillet::CAboutDlg;
using quillet::CQuilletDlg;
using quillet::window_testing::Control;
namespace id = quillet::resource_id;

namespace {

// The rows carry these as int, which a test column takes without a metatype declaration.
enum Dialog { kMain, kAbout };

// A dialog unit is a quarter of the font's average character width across
// and an eighth of its height down; the average is that of the 52 Latin
// letters, rounded to the nearest pixel.
QRect PixelsOf(const quillet::DialogRect& dialog_units, const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Rounds letters / 52 in whole numbers: 400 pixels give 400 / 26 = 15, then 16 / 2 = 8, for an
  // average of 7.7; 380 give 14, then 15 / 2 = 7, for 7.3.
  const int cx = (letters / 26 + 1) / 2;
  const int cy = metrics.height();
  // Multiplies before dividing, as the division drops the fraction: with cx = 7, 50 units are 350
  // / 4 = 87 pixels, while 7 / 4 taken first would leave only 50.
  return {dialog_units.x * cx / 4, dialog_units.y * cy / 8, dialog_units.width * cx / 4,
          dialog_units.height * cy / 8};
}

const quillet::DialogTemplate& TemplateOf(int dialog) {
  return dialog == kMain ? quillet::kMainDialogTemplate : quillet::kAboutDialogTemplate;
}

// The dialog's own controls, in creation order; not the windows it owns.
QList<QWidget*> ControlsOf(const QDialog& dialog) {
  // Direct children come in the order in which they were added, which lets controls() match them
  // with the template's list by index.
  QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  controls.removeIf([](const QWidget* child) { return child->isWindow(); });
  return controls;
}

QWidget* ItemOf(const QDialog& dialog, int control) { return Control<QWidget>(dialog, control); }

// The text a control shows.
QString TextOf(const QWidget& control) {
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  // Other classes, such as the log box, give a null string; their rows have a null text and skip
  // the comparison.
  return {};
}

// QTest calls init and cleanup around every row of every test, so each starts with two newly made
// dialogs and nothing a test does to them reaches the next.
class DialogLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quillet::window_testing::PrepareProgram(); }
  void init();
  void cleanup();

  void controls_data();
  void controls();
  void dialogs_data();
  void dialogs();
  void window_flags_data();
  void window_flags();
  void cannot_be_resized();
  void focus_starts_on_the_default_button_and_tabs_through_the_stops_data();
  void focus_starts_on_the_default_button_and_tabs_through_the_stops();
  void main_window_is_centred_on_the_screen_and_about_box_over_it();
  void log_box_is_read_only_unwrapped_with_scroll_bars();

 private:
  // Casting one branch is enough, since the other then converts to QDialog& as well. The reference
  // is good only until cleanup.
  QDialog& Get(int dialog) const { return dialog == kMain ? static_cast<QDialog&>(*main_) : *about_; }

  std::unique_ptr<CQuilletDlg> main_;
  std::unique_ptr<CAboutDlg> about_;
};

void DialogLayoutTest::init() {
  main_ = std::make_unique<CQuilletDlg>();
  main_->show();
  // Size, position and focus are settled only once the window is shown. A failed check here makes
  // QTest skip the test itself.
  QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
  about_ = std::make_unique<CAboutDlg>(main_.get());
  about_->show();
  QVERIFY(QTest::qWaitForWindowExposed(about_.get()));
}

void DialogLayoutTest::cleanup() {
  // The about box was made with the main window passed to it. A Qt parent deletes its children, so
  // with the opposite order about_ could be left pointing at a dialog already gone.
  about_.reset();
  main_.reset();
}

// The controls stand where the dialog templates put them; the rows say
// what kind of control each is and what it shows.
void DialogLayoutTest::controls_data() {
  QTest::addColumn<int>("dialog");
  QTest::addColumn<int>("index");  // creation order
  QTest::addColumn<QString>("widget_class");
  QTest::addColumn<QString>("text");  // null: not compared

  QTest::newRow("main: End") << int(kMain) << 0 << "QPushButton" << "End";
  // title() returns the text as it was set, so the row holds both ampersands.
  QTest::newRow("main: drop area") << int(kMain) << 1 << "QGroupBox" << "Drag && Drop files here";
  QTest::newRow("main: log box") << int(kMain) << 2 << "quillet::LogBox" << QString();
  QTest::newRow("main: progress") << int(kMain) << 3 << "QProgressBar" << QString();
  QTest::newRow("about: name and version") << int(kAbout) << 0 << "QLabel" << "Quillet " QUILLET_VERSION;
  QTest::newRow("about: credit") << int(kAbout) << 1 << "QLabel" << "By the Quillet developers";
  QTest::newRow("about: sentence")
      << int(kAbout) << 2 << "QLabel"
      << "Converts the html files of a game server's screen-capture add-on into the final image.";
  QTest::newRow("about: OK") << int(kAbout) << 3 << "QPushButton" << "OK";
}

void DialogLayoutTest::controls() {
  QFETCH(int, dialog);
  QFETCH(int, index);
  QFETCH(QString, widget_class);
  QFETCH(QString, text);

  const QDialog& shown = Get(dialog);
  const QList<QWidget*> controls = ControlsOf(shown);
  const auto& templates = TemplateOf(dialog).controls;
  // Equal counts make one index good for both lists; the next check then guards the two accesses
  // by index.
  QCOMPARE(qsizetype(templates.size()), controls.size());
  QVERIFY(index < controls.size());
  QWidget* control = controls[index];
  const quillet::ControlTemplate& layout = templates[index];
  QCOMPARE(control->metaObject()->className(), widget_class);
  // A control without an id cannot be looked up, so its place in the list alone identifies it.
  if (layout.id != id::kNoControl) QCOMPARE(ItemOf(shown, layout.id), control);
  // A group box shows the doubled "&" as one by itself.
  if (!text.isNull()) QCOMPARE(TextOf(*control), text);
  // Both rectangles are relative to the dialog's client area. The units follow the dialog's font,
  // not one the control may have of its own.
  QCOMPARE(control->geometry(), PixelsOf(layout.rect, shown.font()));
}

void DialogLayoutTest::dialogs_data() {
  QTest::addColumn<int>("dialog");
  QTest::addColumn<QString>("caption");

  QTest::newRow("main") << int(kMain) << "Quillet";
  QTest::newRow("about") << int(kAbout) << "Info";
}

void DialogLayoutTest::dialogs() {
  QFETCH(int, dialog);
  QFETCH(QString, caption);

  const QDialog& shown = Get(dialog);
  const quillet::DialogTemplate& layout = TemplateOf(dialog);
  QCOMPARE(shown.windowTitle(), caption);
  QCOMPARE(shown.font().pointSize(), layout.font_points);
  // size() leaves out the window frame, so the template's width and height describe the client
  // area.
  QCOMPARE(shown.size(), PixelsOf({0, 0, layout.width, layout.height}, shown.font()).size());
}

void DialogLayoutTest::window_flags_data() {
  QTest::addColumn<int>("dialog");
  QTest::addColumn<Qt::WindowType>("flag");
  QTest::addColumn<bool>("set");

  QTest::newRow("main: own taskbar window") << int(kMain) << Qt::Window << true;
  QTest::newRow("main: title") << int(kMain) << Qt::WindowTitleHint << true;
  QTest::newRow("main: close box") << int(kMain) << Qt::WindowCloseButtonHint << true;
  QTest::newRow("main: minimize box") << int(kMain) << Qt::WindowMinimizeButtonHint << true;
  QTest::newRow("main: no maximize box") << int(kMain) << Qt::WindowMaximizeButtonHint << false;
  QTest::newRow("main: above other windows") << int(kMain) << Qt::WindowStaysOnTopHint << true;
  QTest::newRow("about: title") << int(kAbout) << Qt::WindowTitleHint << true;
  QTest::newRow("about: close box") << int(kAbout) << Qt::WindowCloseButtonHint << true;
  QTest::newRow("about: no minimize box") << int(kAbout) << Qt::WindowMinimizeButtonHint << false;
  QTest::newRow("about: no maximize box") << int(kAbout) << Qt::WindowMaximizeButtonHint << false;
  QTest::newRow("about: not above other windows") << int(kAbout) << Qt::WindowStaysOnTopHint << false;
}

void DialogLayoutTest::window_flags() {
  QFETCH(int, dialog);
  QFETCH(Qt::WindowType, flag);
  QFETCH(bool, set);

  const Qt::WindowFlags flags = Get(dialog).windowFlags();
  if (flag == Qt::Window) {
    // Qt::Dialog (3) includes the bit of Qt::Window (1), so testFlag would accept a plain dialog
    // too. The masked type has to be equal instead; `set` plays no part here.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
  } else {
    QCOMPARE(flags.testFlag(flag), set);
  }
}

void DialogLayoutTest::cannot_be_resized() {
  for (QDialog* dialog : {static_cast<QDialog*>(main_.get()), static_cast<QDialog*>(about_.get())}) {
    const QSize size = dialog->size();
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);
    // Qt holds a resize within the minimum and maximum sizes, so asking for 40 by 30 pixels more
    // must change nothing.
    dialog->resize(size + QSize(40, 30));
    QCOMPARE(dialog->size(), size);
  }
}

void DialogLayoutTest::focus_starts_on_the_default_button_and_tabs_through_the_stops_data() {
  QTest::addColumn<int>("dialog");
  // Control ids in Tab order, beginning with the default button.
  QTest::addColumn<QList<int>>("tab_stops");

  QTest::newRow("main") << int(kMain) << QList<int>{id::kEndButton, id::kLogBox};
  // The OK button has the same id as the main window's End button, so one lookup serves both
  // dialogs.
  QTest::newRow("about") << int(kAbout) << QList<int>{id::kEndButton};
}

void DialogLayoutTest::focus_starts_on_the_default_button_and_tabs_through_the_stops() {
  QFETCH(int, dialog);
  QFETCH(QList<int>, tab_stops);

  const QDialog& shown = Get(dialog);
  auto* end = qobject_cast<QPushButton*>(ItemOf(shown, id::kEndButton));
  QVERIFY(end != nullptr);
  QVERIFY(end->isDefault());
  // focusWidget() names the child that has the focus whenever its window is active, so this holds
  // for the main window even with the about box in front.
  QCOMPARE(shown.focusWidget(), end);

  // Follows the focus chain once round, keeping the controls Tab stops on.
  QList<int> chain;
  QWidget* widget = end;
  // The chain is a ring, so the walk ends on coming back to `end`; testing the condition first
  // would stop it before it began.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) {
      // Widgets with none of these ids are passed over. The progress bar is looked for although no
      // row lists it: if Tab stopped there, the chain would have an entry too many.
      for (int control : {id::kEndButton, id::kLogBox, id::kProgressBar}) {
        if (ItemOf(shown, control) == widget) chain.append(control);
      }
    }
    widget = widget->nextInFocusChain();
  } while (widget != end);
  QCOMPARE(chain, tab_stops);
}

void DialogLayoutTest::main_window_is_centred_on_the_screen_and_about_box_over_it() {
  const QPoint screen_centre = main_->screen()->availableGeometry().center();
  // Halving an odd difference loses half a pixel, so the centres may lie one pixel apart, across
  // or down but not both.
  QVERIFY((main_->frameGeometry().center() - screen_centre).manhattanLength() <= 1);
  QVERIFY((about_->frameGeometry().center() - main_->frameGeometry().center()).manhattanLength() <= 1);
}

void DialogLayoutTest::log_box_is_read_only_unwrapped_with_scroll_bars() {
  auto* log = Control<QPlainTextEdit>(*main_, id::kLogBox);
  QVERIFY(log != nullptr);
  QVERIFY(log->isReadOnly());
  QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  // The bars may appear only when needed; what is ruled out is that they never do.
  QVERIFY(log->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  QVERIFY(log->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  QVERIFY(log->frameShape() != QFrame::NoFrame);

  auto* progress = Control<QProgressBar>(*main_, id::kProgressBar);
  QVERIFY(progress != nullptr);
  QVERIFY(!progress->isTextVisible());
  QVERIFY(!(progress->focusPolicy() & Qt::TabFocus));
}

}  // namespace

// Creates the application object that widgets need before the first test runs.
QTEST_MAIN(DialogLayoutTest)
#include "dialog_layout_test.moc"
