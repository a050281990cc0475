#include "window_qt/app_icon.h"

// The icon files are compiled into this static library, where nothing
// refers to them by symbol; registering them by hand keeps them in the
// program. Registering again does nothing.
static void RegisterIconFiles() { Q_INIT_RESOURCE(quillet); }

namespace quillet {

QIcon LoadAppIcon() {
  RegisterIconFiles();
  QIcon icon;
  for (int size : kAppIconSizes) icon.addFile(QStringLiteral(":/icons/quillet-%1.png").arg(size));
  return icon;
}

}  // namespace quillet
