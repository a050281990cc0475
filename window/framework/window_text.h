// The text a control shows, whatever kind of control it is: a button's or
// a group box's caption, a label's text, a text box's content.
#pragma once

#include <QString>
#include <QWidget>

namespace quillet {

// Setting a text box's text replaces its whole content and shows its
// start.
void SetWindowText(QWidget& control, const QString& text);
QString GetWindowText(const QWidget& control);

}  // namespace quillet
