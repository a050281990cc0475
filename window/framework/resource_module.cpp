/*
 * Looks up dialogs, strings and icons by id in whichever module is current. The current module is
 * a borrowed pointer shared by the whole process, and lookups of unknown ids return null or empty
 * values.
 */
#include "window/framework/resource_module.h"

namespace quillet {

namespace {

const ResourceModule* current_module = nullptr;

}  // namespace

const DialogTemplate* ResourceModule::FindDialog(int id) const {
  const auto found = dialogs.find(id);
  return found == dialogs.end() ? nullptr : found->second;
}

QString ResourceModule::LoadString(int id) const {
  const auto found = strings.find(id);
  return found == strings.end() ? QString() : found->second;
}

QIcon ResourceModule::LoadIcon(int id) const {
  QIcon icon;
  const auto found = icons.find(id);
  if (found == icons.end()) return icon;
  // Every file goes into the same icon, which later picks the best size for each use.
  for (const QString& file : found->second) icon.addFile(file);
  return icon;
}

const ResourceModule& CurrentResources() {
  return current_module != nullptr ? *current_module : ProgramResources();
}

void SetResourceModule(const ResourceModule* module) { current_module = module; }

}  // namespace quillet
