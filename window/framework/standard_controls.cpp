/*
 * Builds the push buttons, group boxes and labels of a dialog from their template entries. The
 * style bits choose the widget and its options, and the parent passed in owns the result.
 */
#include "window/framework/standard_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace quillet {

namespace {

QString TextOf(const ControlTemplate& control) {
  return QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size()));
}

}  // namespace

QWidget* CreateButton(const ControlTemplate& control, QWidget* parent) {
  if (control.style & control_style::kGroupBox) {
    // A group box shows "&&" as one "&" by itself.
    auto* box = new QGroupBox(TextOf(control), parent);
    if (control.style & control_style::kCentre) box->setAlignment(Qt::AlignHCenter);
    return box;
  }
  auto* button = new QPushButton(TextOf(control), parent);
  button->setDefault(control.style & control_style::kDefPushButton);
  return button;
}

QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent) {
  const QString text = TextOf(control);
  auto* label = new QLabel(parent);
  // Without this, a label would guess the format and could render text that looks like markup as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(control.style & control_style::kNoPrefix ? text : StaticDisplayText(text));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

QString StaticDisplayText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the marker and takes the next character literally, so "R&&D &x&" becomes "R&D x&"; an
    // "&" at the very end has nothing to mark and stays.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

}  // namespace quillet
