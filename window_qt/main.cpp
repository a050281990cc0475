#include <QApplication>

#include "window_qt/quillet_app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  quillet::PrepareApplication();
  quillet::CQuilletApp app;
  return app.InitInstance() ? QApplication::exec() : 0;
}
