// The log box (control 1000): a read-only, unwrapped text box that grows
// at its end, reports its line count, scrolls by lines and tells its owner
// which line was double-clicked.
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

  // The number of lines of the text, one per line feed plus one.
  int GetLineCount() const;
  // Scrolls the view down by `lines` and right by `chars` characters;
  // negative numbers scroll up or left. The last line can be scrolled up
  // to the top of the box.
  void LineScroll(int lines, int chars = 0);
  // The text of line `line` (counted from 0) without its line feed; empty
  // when there is no such line.
  QString GetLine(int line) const;
  // The line under `point`, in the coordinates of the viewport, or -1 when
  // the point lies above or below every line.
  int LineFromPoint(QPoint point) const;

 signals:
  // The left button was double-clicked on line `line`. The box has done
  // its own part first (selecting the word under the pointer).
  void LineDoubleClicked(int line);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MeasureLinesFrom(QTextBlock line);
};

}  // namespace quillet
