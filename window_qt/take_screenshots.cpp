// Takes the documentation's pictures of the real widgets: the main window
// after a drop of a few pages, after a longer drop with failures, and the
// About box. Run it offscreen:
//   QT_QPA_PLATFORM=offscreen quillet-screenshots docs/screenshots
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSettings>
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

// Files written afresh into `folder`, in the order given.
QList<QUrl> WriteFiles(const QDir& folder, const QList<std::pair<QString, QByteArray>>& files) {
  QList<QUrl> urls;
  for (const auto& [name, bytes] : files) {
    const QString path = folder.filePath(name);
    if (!WriteFile(path, bytes)) return {};
    urls.append(QUrl::fromLocalFile(path));
  }
  return urls;
}

// Three pages of an evening match, all of which convert.
QList<std::pair<QString, QByteArray>> PagesThatConvert() {
  return {{"shot-0412.html", SmallPage()}, {"shot-0413.html", SmallPage()}, {"shot-0414.html", SmallPage()}};
}

// Twenty pages of a long evening, one of them cut short, and a file that
// is no page.
QList<std::pair<QString, QByteArray>> PagesWithFailures() {
  QList<std::pair<QString, QByteArray>> files;
  for (int shot = 501; shot <= 520; ++shot) {
    files.append({QStringLiteral("shot-0%1.html").arg(shot), shot == 507 ? QByteArray("4\n0\n0\n") : SmallPage()});
  }
  files.insert(12, {QStringLiteral("readme.txt"), "Screens of the evening match.\n"});
  return files;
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

bool DropAndWait(quillet::CQuilletDlg& dialog, const QList<QUrl>& urls) {
  QEventLoop batch;
  QObject::connect(&dialog, &quillet::CQuilletDlg::BatchFinished, &batch, &QEventLoop::quit);
  Drop(dialog, urls);
  if (!dialog.IsBatchRunning()) return false;
  batch.exec();
  return true;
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
  const QList<QUrl> converting = WriteFiles(captures, PagesThatConvert());
  const QList<QUrl> failing = WriteFiles(captures, PagesWithFailures());
  if (converting.isEmpty() || failing.isEmpty()) return 1;
  // The pictures show bitmaps, whatever the user chose in the window.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, captures.path());

  quillet::CQuilletDlg dialog;
  dialog.show();
  bool saved = DropAndWait(dialog, converting) && Save(dialog, output.filePath(QStringLiteral("main-window.png")));
  saved = DropAndWait(dialog, failing) && Save(dialog, output.filePath(QStringLiteral("main-window-failures.png"))) &&
          saved;

  quillet::CAboutDlg about(&dialog);
  about.show();
  saved = Save(about, output.filePath(QStringLiteral("about-box.png"))) && saved;

  captures.removeRecursively();
  return saved ? 0 : 1;
}
