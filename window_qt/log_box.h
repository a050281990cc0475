// The log box (control 1000): a read-only, unwrapped text box that grows
// at its end and tells its owner which line was double-clicked. Lines
// that report a failure (an error, or a file that is no page) stand out in
// a colour of their own; the text stays the report, word for word. Its
// menu copies the whole report as well as a selection.
#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QTextBlock>

namespace quillet {

class LogBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogBox(QWidget* parent = nullptr);

  // Appends `text` at the end of the log. Costs what `text` costs,
  // however long the log is already.
  void AppendText(const QString& text);
  // Scrolls so that the last line with text stands at the bottom of the
  // view, where the latest step of a batch shows.
  void FollowLastLine();
  // Scrolls so that line `line` (counted from 0) stands at the top of the
  // view; the last line can stand there alone.
  void ShowLineAtTop(int line);

  int LineCount() const { return document()->blockCount(); }
  // The first line of the first failure in the log: the "Converting:"
  // line above an error, or a "No html-file:" line; -1 without one.
  int FirstFailureLine() const;
  // The line under `point`, in the coordinates of the viewport, or -1 when
  // the point lies above or below every line.
  int LineFromPoint(QPoint point) const;

 signals:
  // The left button was double-clicked on line `line`. The box has done
  // its own part first (selecting the word under the pointer).
  void LineDoubleClicked(int line);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MarkFailuresFrom(QTextBlock line);
  void MeasureLinesFrom(QTextBlock line);
};

}  // namespace quillet
