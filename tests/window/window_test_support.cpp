/*
 * Prepares the application, writes and reads fixture files, and plays a drag by sending its events
 * straight to a widget. DropFiles goes through DragEnter first, so a target that refuses the drag
 * is sent no drop.
 */
#include "window_test_support.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QUrl>

#include "window/framework/progress_ctrl.h"
#include "window/framework/win_app.h"

namespace quillet::window_testing {

void PrepareProgram() {
  PrepareApplication();
  InitCommonControlsEx(common_controls::kWin95Classes);
}

QByteArray DirectPage() { return "2\n0\n0\n0\n1\n0\n0\n0\n0\n10\n20\n30\n40\n50\n60\n"; }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as a failure. The file is closed when the function returns, so the bytes
  // are then there for others to read.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives the same result as an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DragEnter(QWidget& target, QMimeData& data, Qt::DropActions possible, Qt::DropAction* drop_action) {
  QDragEnterEvent enter(target.rect().center(), possible, &data, Qt::LeftButton, Qt::NoModifier);
  // The event starts out refused, so the result is true only if the target accepts it.
  enter.ignore();
  QApplication::sendEvent(&target, &enter);
  if (drop_action != nullptr) *drop_action = enter.dropAction();
  return enter.isAccepted();
}

bool DropFiles(QWidget& target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  data.setUrls(urls);
  if (!DragEnter(target, data, Qt::CopyAction)) return false;
  QDropEvent drop(QPointF(target.rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

}  // namespace quillet::window_testing
