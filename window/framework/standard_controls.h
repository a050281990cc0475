// The controls every dialog can use without registering anything: push
// buttons, group boxes and static text.
#pragma once

#include <QString>
#include <QWidget>

#include "window/framework/dialog_template.h"

namespace quillet {

// A push button, or a group box when the style says so.
QWidget* CreateButton(const ControlTemplate& control, QWidget* parent);

// Static text, wrapped at the control's width.
QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent);

// The text a static control shows: "&&" stands for "&", and a single "&"
// only marks a mnemonic and is not shown.
QString StaticDisplayText(const QString& text);

}  // namespace quillet
