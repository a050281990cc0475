// The window's system menu. Linux gives an application no way to add
// entries to the menu the window manager shows, so the dialog keeps a menu
// of its own that stands in for it and opens on a right click.
#pragma once

#include <functional>
#include <vector>

#include <QPoint>
#include <QString>
#include <QWidget>

namespace quillet {

// Commands of the standard entries; the low four bits are free for the
// system, so handlers compare (id & 0xFFF0).
namespace sys_command {
constexpr unsigned kMinimize = 0xF020;
constexpr unsigned kClose = 0xF060;
}  // namespace sys_command

struct SystemMenuItem {
  bool separator = false;
  unsigned id = 0;
  QString text;  // "&" marks the mnemonic
  bool checkable = false;
  bool checked = false;
};

class SystemMenu {
 public:
  // The standard entries of a window with these boxes.
  explicit SystemMenu(bool minimize_box);

  void AppendSeparator();
  void AppendItem(unsigned id, const QString& text);
  // An entry that shows a check mark while `checked`.
  void AppendCheckItem(unsigned id, const QString& text, bool checked);
  void SetChecked(unsigned id, bool checked);
  const std::vector<SystemMenuItem>& Items() const { return items_; }

  // Opens the menu at `global_position` and returns at once. Choosing an
  // entry calls `command` with its id.
  void Popup(QWidget& owner, QPoint global_position, const std::function<void(unsigned)>& command) const;

 private:
  std::vector<SystemMenuItem> items_;
};

}  // namespace quillet
