/*
 * Keeps the menu as a plain list of entries and builds a fresh QMenu from it at each popup. Check
 * marks therefore live in the list: a command that changes one must call SetChecked for the next
 * popup to show it.
 */
#include "window_qt/system_menu.h"

#include <QAction>
#include <QMenu>

namespace quillet {

SystemMenu::SystemMenu(bool minimize_box) {
  if (minimize_box) AppendItem(sys_command::kMinimize, QStringLiteral("Mi&nimize"));
  AppendSeparator();
  AppendItem(sys_command::kClose, QStringLiteral("&Close\tAlt+F4"));
}

void SystemMenu::AppendSeparator() { items_.push_back({true, 0, {}}); }

void SystemMenu::AppendItem(unsigned id, const QString& text) { items_.push_back({false, id, text}); }

void SystemMenu::AppendCheckItem(unsigned id, const QString& text, bool checked) {
  items_.push_back({false, id, text, true, checked});
}

void SystemMenu::SetChecked(unsigned id, bool checked) {
  for (SystemMenuItem& item : items_) {
    if (item.checkable && item.id == id) item.checked = checked;
  }
}

void SystemMenu::Popup(QWidget& owner, QPoint global_position,
                       const std::function<void(unsigned)>& command) const {
  auto* menu = new QMenu(&owner);
  // popup returns while the menu is still open, so the menu deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const SystemMenuItem& item : items_) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    const unsigned id = item.id;
    QAction* action = menu->addAction(item.text);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // The lambda holds copies, as it runs after this call has returned; with the owner as context,
    // it is dropped if the owner goes.
    QObject::connect(action, &QAction::triggered, &owner, [command, id] { command(id); });
  }
  menu->popup(global_position);
}

}  // namespace quillet
