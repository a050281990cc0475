#include "window/framework/rich_edit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "window/framework/control_classes.h"
#include "window/framework/dialog_template.h"

namespace quillet {

namespace {

Qt::ScrollBarPolicy ScrollBarFor(std::uint32_t style, std::uint32_t bar) {
  return (style & bar) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
}

QWidget* CreateRichEdit(const ControlTemplate& control, QWidget* parent) {
  auto* box = new RichEditBox(parent);
  const std::uint32_t style = control.style;
  box->setReadOnly(style & control_style::kReadOnly);
  if (style & (control_style::kAutoHScroll | control_style::kHScroll)) {
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  box->setHorizontalScrollBarPolicy(ScrollBarFor(style, control_style::kHScroll));
  box->setVerticalScrollBarPolicy(ScrollBarFor(style, control_style::kVScroll));
  if (!(style & control_style::kBorder)) box->setFrameShape(QFrame::NoFrame);
  box->setPlainText(QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size())));
  return box;
}

}  // namespace

void LoadRichEdit20() { RegisterControlClass(kRichEditClassName, &CreateRichEdit); }

RichEditBox::RichEditBox(QWidget* parent) : QPlainTextEdit(parent) {
  // Lets the view scroll past the end of the text, down to the last line
  // standing alone at the top.
  setCenterOnScroll(true);
}

// Lines are never wrapped in the log, so each block of the text is a line.
int RichEditBox::GetLineCount() const { return document()->blockCount(); }

void RichEditBox::LineScroll(int lines, int chars) {
  // The vertical scroll bar counts lines; the horizontal one counts pixels.
  QScrollBar* vertical = verticalScrollBar();
  vertical->setValue(vertical->value() + lines);
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setValue(horizontal->value() + chars * fontMetrics().averageCharWidth());
}

QString RichEditBox::GetLine(int line) const { return document()->findBlockByNumber(line).text(); }

int RichEditBox::LineFromPoint(QPoint point) const {
  // The nearest position is always some line, even in the empty space that
  // the view shows below the last one; only a point on the line counts.
  const QTextBlock block = cursorForPosition(point).block();
  const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
  if (point.y() < area.top() || point.y() >= area.bottom()) return -1;
  return block.blockNumber();
}

void RichEditBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int line = LineFromPoint(event->position().toPoint());
  if (line >= 0) emit LineDoubleClicked(line);
}

}  // namespace quillet
