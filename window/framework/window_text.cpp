/*
 * Reads and writes a control's text by testing for its Qt class, since Qt has no common text
 * property across these widgets. Both functions test the same classes, so a text set here is read
 * back from the same place.
 */
#include "window/framework/window_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace quillet {

void SetWindowText(QWidget& control, const QString& text) {
  if (auto* box = qobject_cast<QPlainTextEdit*>(&control)) {
    box->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    // The text is shown as given; "&&" is not reduced as it is when a template creates the label.
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(text);
  } else {
    control.setWindowTitle(text);
  }
}

QString GetWindowText(const QWidget& control) {
  if (const auto* box = qobject_cast<const QPlainTextEdit*>(&control)) return box->toPlainText();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  return control.windowTitle();
}

}  // namespace quillet
