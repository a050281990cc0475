/*
 * Keeps one table from class name to factory function, which registration writes to and control
 * creation searches.
 */
#include "window/framework/control_classes.h"

#include <map>
#include <string>

#include "window/framework/standard_controls.h"

namespace quillet {

namespace {

std::map<std::string, ControlFactory, std::less<>>& Registry() {
  // Built on first use, so a registration made during static initialisation already finds the
  // table with its built-in entries.
  static std::map<std::string, ControlFactory, std::less<>> registry = {
      {"Button", &CreateButton},
      {"Static", &CreateStatic},
  };
  return registry;
}

}  // namespace

void RegisterControlClass(std::string_view class_name, ControlFactory factory) {
  Registry()[std::string(class_name)] = factory;
}

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
  const auto& registry = Registry();
  const auto found = registry.find(control.class_name);
  if (found == registry.end()) return nullptr;
  return found->second(control, parent);
}

}  // namespace quillet
