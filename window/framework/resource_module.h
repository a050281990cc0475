// The resources a program loads by id: dialog templates, strings and
// icons. Code loads them from the current module, which is the program's
// own unless a test has put a changed copy in its place.
#pragma once

#include <map>
#include <vector>

#include <QIcon>
#include <QString>

#include "window/framework/dialog_template.h"

namespace quillet {

struct ResourceModule {
  std::map<int, const DialogTemplate*> dialogs;
  std::map<int, QString> strings;
  // Icon id -> the image files of its sizes.
  std::map<int, std::vector<QString>> icons;

  // nullptr when there is no such dialog.
  const DialogTemplate* FindDialog(int id) const;
  // Empty when there is no such string.
  QString LoadString(int id) const;
  // A null icon when there is no such icon.
  QIcon LoadIcon(int id) const;
};

// The program's own resources; defined with them.
const ResourceModule& ProgramResources();

const ResourceModule& CurrentResources();

// Loads resources from `module` until it is set back to nullptr, which
// means the program's own again. The module must outlive its use.
void SetResourceModule(const ResourceModule* module);

}  // namespace quillet
