// Control classes by name, as dialog templates refer to them. Buttons and
// static text are always there; other classes exist only once the code
// that provides them has registered them, and a dialog that needs a class
// nobody registered cannot be created.
#pragma once

#include <string_view>

#include <QWidget>

#include "window/framework/dialog_template.h"

namespace quillet {

// Builds the widget for `control` inside `parent`; the dialog places it.
using ControlFactory = QWidget* (*)(const ControlTemplate& control, QWidget* parent);

// Registering a name again replaces its factory.
void RegisterControlClass(std::string_view class_name, ControlFactory factory);

// The new control, or nullptr when its class is not registered.
QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);

}  // namespace quillet
