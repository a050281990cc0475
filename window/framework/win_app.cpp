/*
 * Starts the program: the application object registers itself on construction, and RunApplication
 * later finds it, once Qt and the shared look are ready.
 */
#include "window/framework/win_app.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace quillet {

namespace {

CWinApp* registered_app = nullptr;

}  // namespace

CWinApp::CWinApp() { registered_app = this; }

CWinApp::~CWinApp() {
  // A later object may have replaced this one, and its registration must survive.
  if (registered_app == this) registered_app = nullptr;
}

bool CWinApp::InitInstance() { return true; }

CWinApp* CurrentApp() { return registered_app; }

void PrepareApplication() {
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("quillet"));
  // The factory returns null for a style it lacks; the default style and palette then stay.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    QApplication::setStyle(classic);
    QApplication::setPalette(classic->standardPalette());
  }
}

int RunApplication(int& argc, char* argv[]) {
  QApplication application(argc, argv);
  PrepareApplication();
  CWinApp* app = CurrentApp();
  if (app == nullptr || !app->InitInstance()) return 0;
  return QApplication::exec();
}

}  // namespace quillet
