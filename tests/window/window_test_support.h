// Helpers for the window tests: the program's setup, fixture files and
// drag-and-drop events.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QWidget>

namespace quillet::window_testing {

// What the program does before its first dialog: classic look and the
// control classes. Call from initTestCase.
void PrepareProgram();

// A page in mode Direct, 2 x 1 pixels, whose six data values are 10, 20,
// ..., 60. Its bitmap is the 54-byte header followed by those six bytes.
QByteArray DirectPage();
constexpr int kDirectPageBitmapSize = 54 + 6;

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Sends `target` a drag entering with `data` and returns whether it was
// accepted; `drop_action` receives the action the target chose.
bool DragEnter(QWidget& target, QMimeData& data, Qt::DropActions possible, Qt::DropAction* drop_action = nullptr);

// Drags local files onto `target` and drops them there, as the file
// manager does. Returns whether the drag was accepted.
bool DropFiles(QWidget& target, const QStringList& paths);

}  // namespace quillet::window_testing
