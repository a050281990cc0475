/*
 * Sets the names and look shared by the program's windows, and runs the main dialog from a stack
 * frame that owns it.
 */
#include "window_qt/quillet_app.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "window_qt/quillet_dlg.h"

namespace quillet {

void PrepareApplication() {
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quillet"));
  // A style that cannot be created comes back null; the current style and palette then stay.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(classic);
    QApplication::setPalette(classic->standardPalette());
  }
}

bool CQuilletApp::InitInstance() {
  CQuilletDlg dialog;
  main_window_ = &dialog;
  dialog.exec();
  main_window_ = nullptr;
  return false;
}

}  // namespace quillet
