#include "window_qt/log_box.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "conversion/report_text.h"
#include "resources/resources.h"

namespace quillet {

namespace {


// Dark red: apart from the black of the report on any light background,
// and still readable on it.
QTextCharFormat FailureFormat() {
  QTextCharFormat format;
  format.setForeground(QColor(0xB0, 0x00, 0x00));
  return format;
}

}  // namespace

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
  // In the plain format: text appended after a failure's line is not its.
  end.insertText(text, QTextCharFormat());
  MarkFailuresFrom(first_new);
  MeasureLinesFrom(first_new);
}

void LogBox::MarkFailuresFrom(QTextBlock line) {
  for (; line.isValid(); line = line.next()) {
    if (!IsFailureLine(line.text().toStdString())) continue;
    QTextCursor cursor(line);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.setCharFormat(FailureFormat());
  }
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

// Lines are never wrapped in the log, so the vertical scroll bar counts
// lines.
void LogBox::ShowLineAtTop(int line) { verticalScrollBar()->setValue(std::max(0, line)); }

int LogBox::FirstFailureLine() const {
  for (QTextBlock line = document()->firstBlock(); line.isValid(); line = line.next()) {
    if (IsNoHtmlFileLine(line.text().toStdString())) return line.blockNumber();
    // An error is the message of the page named on the line above it.
    if (IsErrorLine(line.text().toStdString())) return std::max(0, line.blockNumber() - 1);
  }
  return -1;
}

int LogBox::LineFromPoint(QPoint point) const {
  // The nearest position is always some line, even in the empty space that
  // the view shows below the last one; only a point on the line counts.
  const QTextBlock block = cursorForPosition(point).block();
  const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
  if (point.y() < area.top() || point.y() >= area.bottom()) return -1;
  return block.blockNumber();
}

void LogBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A report of thousands of files is copied whole without selecting it.
  auto* copy_report = new QAction(QString::fromUtf8(kCopyReportMenuText.data(), kCopyReportMenuText.size()), menu);
  copy_report->setObjectName(QStringLiteral("copyReport"));
  copy_report->setEnabled(!document()->isEmpty());
  connect(copy_report, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(toPlainText()); });
  menu->insertAction(menu->actions().value(0), copy_report);
  menu->popup(event->globalPos());
}

void LogBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int line = LineFromPoint(event->position().toPoint());
  if (line >= 0) emit LineDoubleClicked(line);
}

}  // namespace quillet
