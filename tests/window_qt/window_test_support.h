// Helpers for the window tests: the program's setup, fixture files,
// drag-and-drop events and a batch the test paces itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "window_qt/quillet_dlg.h"

namespace quillet::window_testing {

// What the program does before its first dialog: names and classic look.
// Call from initTestCase.
void PrepareProgram();

// A page in mode Direct, 2 x 1 pixels, whose six data values are 10, 20,
// ..., 60. Its bitmap is the 54-byte header followed by those six bytes and
// two bytes that pad the row to eight.
QByteArray DirectPage();
constexpr int kDirectPageBitmapSize = 54 + 8;

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Sends `target` a drag entering with `data` and returns whether it was
// accepted; `drop_action` receives the action the target chose.
bool DragEnter(QWidget& target, QMimeData& data, Qt::DropActions possible, Qt::DropAction* drop_action = nullptr);

// Drags `urls` onto `target` and drops them there, as the file manager
// does. Returns whether the drop was accepted.
bool DropUrls(QWidget& target, const QList<QUrl>& urls);
bool DropFiles(QWidget& target, const QStringList& paths);

// Drops local files onto the main window's `target` (the window or one of
// its controls) and waits until the batch is over. False when the drop was
// refused or the batch did not end within a minute.
bool DropAndWait(CQuilletDlg& dialog, QWidget& target, const QStringList& paths);
inline bool DropAndWait(CQuilletDlg& dialog, const QStringList& paths) { return DropAndWait(dialog, dialog, paths); }

// A batch whose files wait for the test: the real batch runs, but after
// each file is done it holds until the test lets one more file through.
class PacedBatch {
 public:
  MainDialogSetup Setup();
  // Lets `files` more files finish.
  void Let(std::size_t files);
  // Waits until `done` files are finished; false after ten seconds.
  bool WaitUntilDone(std::size_t done);
  // Everything, to the end of the batch.
  void LetAll() { Let(1'000'000); }

 private:
  void Finished(std::size_t done);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t allowed_ = 0;
  std::size_t done_ = 0;
};

}  // namespace quillet::window_testing
