// Takes the documentation's pictures of the real widgets: the main window
// after a drop of a few files, and the About box. Run it offscreen:
//   QT_QPA_PLATFORM=offscreen quillet-screenshots docs/screenshots
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QEventLoop>
#include <QUrl>

#include "window_qt/about_dlg.h"
#include "window_qt/application_setup.h"
#include "window_qt/quillet_dlg.h"

namespace {

// A 4 x 2 page in mode Direct: nine header values, then three values per
// pixel.
QByteArray SmallPage() {
  QByteArray page = "4\n0\n0\n0\n2\n0\n0\n0\n0\n";
  for (int value = 0; value < 4 * 2 * 3; ++value) page += QByteArray::number(value * 10) + '\n';
  return page;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The files of the drop, written afresh: two pages, a page cut short and a
// file that is no page.
QList<QUrl> WriteDroppedFiles(const QDir& folder) {
  const QList<std::pair<QString, QByteArray>> files = {
      {"shot-0412.html", SmallPage()},
      {"shot-0413.html", SmallPage()},
      {"shot-0414.html", "4\n0\n0\n"},
      {"readme.txt", "Screens of the evening match.\n"},
  };
  QList<QUrl> urls;
  for (const auto& [name, bytes] : files) {
    const QString path = folder.filePath(name);
    if (!WriteFile(path, bytes)) return {};
    urls.append(QUrl::fromLocalFile(path));
  }
  return urls;
}

void Drop(QWidget& target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint centre = target.rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

bool Save(QWidget& widget, const QString& path) {
  QApplication::processEvents();
  return widget.grab().save(path);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  quillet::PrepareApplication();
  const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

  QDir captures(QDir::temp().filePath(QStringLiteral("quillet-screenshots/captures")));
  captures.removeRecursively();
  if (!captures.mkpath(QStringLiteral("."))) return 1;
  const QList<QUrl> urls = WriteDroppedFiles(captures);
  if (urls.isEmpty()) return 1;

  quillet::CQuilletDlg dialog;
  dialog.show();
  QEventLoop batch;
  QObject::connect(&dialog, &quillet::CQuilletDlg::BatchFinished, &batch, &QEventLoop::quit);
  Drop(dialog, urls);
  if (dialog.IsBatchRunning()) batch.exec();
  bool saved = Save(dialog, output.filePath(QStringLiteral("main-window.png")));

  quillet::CAboutDlg about(&dialog);
  about.show();
  saved = Save(about, output.filePath(QStringLiteral("about-box.png"))) && saved;

  captures.removeRecursively();
  return saved ? 0 : 1;
}
