#include "window_qt/log_box.h"

#include <algorithm>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillet {

LogBox::LogBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A report of thousands of files would otherwise keep every step twice.
  setUndoRedoEnabled(false);
  // Lets the view scroll past the end of the text, down to the last line
  // standing alone at the top.
  setCenterOnScroll(true);
}

void LogBox::AppendText(const QString& text) {
  // A cursor of its own: the user's selection stays where it is.
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  const QTextBlock first_new = end.block();
  end.insertText(text);
  MeasureLinesFrom(first_new);
}

// The box lays a line out only when it comes into view, and forgets all
// but those in view whenever its width changes; the horizontal scroll bar
// covers only lines laid out. So every line is laid out as it arrives,
// and all of them again after a change of width: the bar then covers the
// widest line wherever it is.
void LogBox::MeasureLinesFrom(QTextBlock line) {
  for (; line.isValid(); line = line.next()) blockBoundingRect(line);
}

void LogBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  MeasureLinesFrom(document()->firstBlock());
}

void LogBox::FollowLastLine() {
  // The vertical scroll bar counts lines. The text ends in a line feed
  // while a step is under way, and the empty line after it shows nothing.
  QTextBlock last = document()->lastBlock();
  if (last.text().isEmpty() && last.previous().isValid()) last = last.previous();
  const qreal line_height = std::max<qreal>(1, blockBoundingRect(last).height());
  const qreal text_height = viewport()->height() - 2 * document()->documentMargin();
  const int visible = std::max(1, static_cast<int>(text_height / line_height));
  verticalScrollBar()->setValue(std::max(0, last.blockNumber() - visible + 1));
}

// Lines are never wrapped in the log, so each block of the text is a line.
int LogBox::GetLineCount() const { return document()->blockCount(); }

void LogBox::LineScroll(int lines, int chars) {
  // The vertical scroll bar counts lines; the horizontal one counts pixels.
  QScrollBar* vertical = verticalScrollBar();
  vertical->setValue(vertical->value() + lines);
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setValue(horizontal->value() + chars * fontMetrics().averageCharWidth());
}

QString LogBox::GetLine(int line) const { return document()->findBlockByNumber(line).text(); }

int LogBox::LineFromPoint(QPoint point) const {
  // The nearest position is always some line, even in the empty space that
  // the view shows below the last one; only a point on the line counts.
  const QTextBlock block = cursorForPosition(point).block();
  const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
  if (point.y() < area.top() || point.y() >= area.bottom()) return -1;
  return block.blockNumber();
}

void LogBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int line = LineFromPoint(event->position().toPoint());
  if (line >= 0) emit LineDoubleClicked(line);
}

}  // namespace quillet
