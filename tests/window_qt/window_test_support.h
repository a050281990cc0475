// Helpers for the window tests: the program's setup, controls by name,
// fixture files, drag-and-drop events and a batch the test paces itself.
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
#include <QWindow>

#include "window_qt/dialog_layout.h"
#include "window_qt/quillet_dlg.h"

namespace quillet::window_testing {

// What the program does before its first dialog: names and classic look.
// The settings are kept in a folder of the test's own, so that neither
// the user's settings reach a test nor a test's the user. Call from
// initTestCase.
void PrepareProgram();

// The control of `dialog` with id `id` in the dialog templates, found by
// its object name; nullptr when there is none of type T.
template <class T>
T* Control(const QWidget& dialog, int id) {
  return dialog.findChild<T*>(ControlObjectName(id), Qt::FindDirectChildrenOnly);
}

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

// A drag from another program, delivered as the platform delivers it: to
// the window's QWindow, which hands it on to its widgets. An entry comes
// with the first move, and a move is taken in advance as the entry or
// the last move was answered, as the platform does. Every answer is the
// one the drag's source is told. Leaves the window when it goes, unless
// it dropped.
class PlatformDrag {
 public:
  PlatformDrag(QWidget& window, const QList<QUrl>& urls, Qt::DropActions possible = Qt::CopyAction);
  ~PlatformDrag();
  PlatformDrag(const PlatformDrag&) = delete;
  PlatformDrag& operator=(const PlatformDrag&) = delete;

  // The pointer is at `point` in the window; true when the window would
  // take a drop there.
  bool MoveTo(QPoint point);
  // The button is released where the pointer last was; true when the
  // window took the drop.
  bool Drop();

 private:
  QWindow& window_;
  QMimeData data_;
  Qt::DropActions possible_;
  QPoint point_;
  bool entered_ = false;
  bool over_ = false;
  Qt::DropAction last_answer_ = Qt::IgnoreAction;
};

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
