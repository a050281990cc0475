// The system menu that stands in for the window manager's: its About entry
// from string 101, the PNG entry remembered across runs, and the commands
// that reach OnSysCommand.
#include <memory>
#include <optional>

#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include "window_qt/about_dlg.h"
#include "window_qt/quillet_dlg.h"
#include "resources/resources.h"
#include "window_test_support.h"

using quillet::CAboutDlg;
using quillet::CQuilletDlg;
using quillet::SystemMenuItem;
using quillet::window_testing::Control;

namespace {

// The literal is split after \xbc because a hex escape takes in each hex digit that follows it,
// and the b and e of "ber" are such digits.
const QString kAboutEntry = QString::fromUtf8("&Info \xc3\xbc" "ber Quillet...");
const QString kPngEntry = QString::fromUtf8(quillet::kPngMenuText.data(), quillet::kPngMenuText.size());

// What the About box showed while it was open.
struct AboutSeen {
  QString caption;
  QPoint centre;
};

// Arms a check of the next modal dialog: it records the dialog, if it is
// the About box, and presses its OK button.
void CloseAboutBoxWhenOpen(std::optional<AboutSeen>& seen) {
  // Must be armed before the command is given: the timer fires from the event loop that runs while
  // the box is open.
  QTimer::singleShot(0, [&seen] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    seen = AboutSeen{about->windowTitle(), about->frameGeometry().center()};
    // Pressing OK ends the box, which lets the command that opened it return to the test.
    auto* ok = Control<QPushButton>(*about, quillet::resource_id::kEndButton);
    if (ok != nullptr) QTest::mouseClick(ok, Qt::LeftButton);
  });
}

// Right-clicks `widget` and returns the menu that opened.
QMenu* OpenMenuByRightClick(QWidget& widget) {
  const QPoint centre = widget.rect().center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, centre, widget.mapToGlobal(centre));
  // sendEvent delivers at once, so the menu is already the active popup on the next line; this
  // needs a menu that opens without blocking.
  QApplication::sendEvent(&widget, &click);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// A separator becomes "----" and an entry its id and text, such as "16 &About"; check marks are
// not compared.
QStringList Describe(const std::vector<SystemMenuItem>& items) {
  QStringList described;
  for (const SystemMenuItem& item : items) {
    described.append(item.separator ? QStringLiteral("----") : QString::number(item.id) + ' ' + item.text);
  }
  return described;
}

QAction* FindAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

enum Route { kRightClick, kCommand };

class SystemMenuTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the test slots, so the settings folder is set before the first dialog
  // is created.
  void initTestCase() { quillet::window_testing::PrepareProgram(); }

  void about_entry_follows_string_101_data();
  void about_entry_follows_string_101();
  void commands_data();
  void commands();
  void log_box_keeps_its_own_menu();
  void png_entry_is_off_at_first_and_remembered();
};

void SystemMenuTest::about_entry_follows_string_101_data() {
  QTest::addColumn<std::optional<QString>>("string_101");  // nothing: not in the resources
  QTest::addColumn<bool>("entry");

  QTest::newRow("program's own") << std::optional<QString>() << true;
  QTest::newRow("empty") << std::optional<QString>(QString()) << false;
  QTest::newRow("another text") << std::optional<QString>("&About") << true;
}

void SystemMenuTest::about_entry_follows_string_101() {
  QFETCH(std::optional<QString>, string_101);
  QFETCH(bool, entry);

  quillet::MainDialogSetup setup = quillet::ProgramSetup();
  // Without a value the setup keeps the program's own text, which must then equal kAboutEntry.
  if (string_101) setup.about_entry = *string_101;
  const QString text = string_101.value_or(kAboutEntry);

  CQuilletDlg dialog(setup, nullptr);
  QStringList expected = Describe(quillet::SystemMenu(true).Items());
  expected << QStringLiteral("----") << "32 " + kPngEntry;
  // An empty text drops the separator along with the entry; "&About" ends the list with "----" and
  // "16 &About".
  if (entry) expected << QStringLiteral("----") << "16 " + text;
  QCOMPARE(Describe(dialog.SystemMenuItems()), expected);
}

void SystemMenuTest::commands_data() {
  QTest::addColumn<int>("route");
  QTest::addColumn<unsigned>("command");
  QTest::addColumn<bool>("opens_about");
  QTest::addColumn<bool>("minimizes");

  QTest::newRow("About entry by right click") << int(kRightClick) << 16u << true << false;
  QTest::newRow("OnSysCommand(16)") << int(kCommand) << 16u << true << false;
  // 0x13 without its low four bits is 0x10, which is 16, the About command.
  QTest::newRow("low bits are the system's") << int(kCommand) << 0x13u << true << false;
  QTest::newRow("another command") << int(kCommand) << 0x30u << false << false;
  // On this route the number is not sent: commands() only uses it to pick the entry's text.
  QTest::newRow("Minimize by right click") << int(kRightClick) << 0xF020u << false << true;
}

void SystemMenuTest::commands() {
  QFETCH(int, route);
  QFETCH(unsigned, command);
  QFETCH(bool, opens_about);
  QFETCH(bool, minimizes);

  CQuilletDlg dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* log = Control<QPlainTextEdit>(dialog, quillet::resource_id::kLogBox);
  // Taken before the command, to show at the end that it wrote nothing to the log.
  const QString log_before = log->toPlainText();

  std::optional<AboutSeen> seen;
  CloseAboutBoxWhenOpen(seen);
  if (route == kRightClick) {
    auto* drop_area = dialog.findChild<QGroupBox*>();
    QVERIFY(drop_area != nullptr);
    QMenu* menu = OpenMenuByRightClick(*drop_area);
    QVERIFY(menu != nullptr);
    const QString text = command == 16 ? kAboutEntry : QStringLiteral("Mi&nimize");
    QAction* action = FindAction(*menu, text);
    QVERIFY(action != nullptr);
    action->trigger();
  } else {
    dialog.OnSysCommand(command);
  }

  QCOMPARE(seen.has_value(), opens_about);
  if (seen) {
    QCOMPARE(seen->caption, QStringLiteral("Info"));
    // Halving odd and even sizes can put the centres a pixel apart: an offset of (1, 0) passes,
    // (1, 1) does not.
    QVERIFY((seen->centre - dialog.frameGeometry().center()).manhattanLength() <= 1);
  }
  QCOMPARE(dialog.isMinimized(), minimizes);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // Qt counts a minimized window as visible, so this holds for the Minimize row too.
  QVERIFY(dialog.isVisible());
  QCOMPARE(log->toPlainText(), log_before);
}

// A right click in the log box opens the box's own menu (copy, select),
// not the system menu.
void SystemMenuTest::log_box_keeps_its_own_menu() {
  CQuilletDlg dialog;
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* log = Control<QPlainTextEdit>(dialog, quillet::resource_id::kLogBox);
  // In a scroll area the viewport is the widget under the pointer, so the click goes there rather
  // than to the log box itself.
  QMenu* menu = OpenMenuByRightClick(*log->viewport());
  QVERIFY(menu != nullptr);
  QCOMPARE(FindAction(*menu, kAboutEntry), nullptr);
  QVERIFY(!menu->actions().isEmpty());
  menu->close();
}

// Off on a first run; switched on and off by its entry, which shows a check
// mark while it is on; a window opened later starts as the last one left
// it.
void SystemMenuTest::png_entry_is_off_at_first_and_remembered() {
  // Removes what an earlier window may have stored, so that the first one here starts as on a
  // first run.
  QSettings().clear();
  // False also when the entry is missing, so a false answer alone does not prove that the entry is
  // there but unchecked.
  auto checked = [](const CQuilletDlg& dialog) {
    for (const SystemMenuItem& item : dialog.SystemMenuItems()) {
      if (item.id == quillet::resource_id::kPngCommand) return item.checkable && item.checked;
    }
    return false;
  };
  {
    // Each window here is gone before the next is created, so a later one can know the setting
    // only from the store.
    CQuilletDlg first;
    QVERIFY(!first.WritesPng());
    QVERIFY(!checked(first));
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    auto* drop_area = first.findChild<QGroupBox*>();
    QVERIFY(drop_area != nullptr);
    QMenu* menu = OpenMenuByRightClick(*drop_area);
    QVERIFY(menu != nullptr);
    QAction* action = FindAction(*menu, kPngEntry);
    QVERIFY(action != nullptr);
    QVERIFY(action->isCheckable());
    QVERIFY(!action->isChecked());
    action->trigger();
    menu->close();
    QVERIFY(first.WritesPng());
    QVERIFY(checked(first));
  }
  {
    CQuilletDlg second;
    QVERIFY(second.WritesPng());
    QVERIFY(checked(second));
    second.OnSysCommand(quillet::resource_id::kPngCommand);
    QVERIFY(!second.WritesPng());
  }
  // Shows that off is stored as well, over the on that the first window left.
  CQuilletDlg third;
  QVERIFY(!third.WritesPng());
  QVERIFY(!checked(third));
}

}  // namespace

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(SystemMenuTest)
#include "system_menu_test.moc"
