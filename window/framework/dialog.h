// A dialog built from a template in the current resource module. Qt's
// events reach it as the handlers below, which derived dialogs override;
// the base handlers do what the platform does by default.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QSize>

#include "window/framework/data_exchange.h"
#include "window/framework/dialog_template.h"
#include "window/framework/drop_handle.h"
#include "window/framework/system_menu.h"

namespace quillet {

struct DialogItem {
  int id = kNoControlId;
  QWidget* widget = nullptr;
};

class CDialog : public QDialog {
  Q_OBJECT

 public:
  // The id of the OK button, and what DoModal returns when it ends the
  // dialog (Enter presses the default button).
  static constexpr int kIdOk = 1;
  // What DoModal returns for Esc and the close box.
  static constexpr int kIdCancel = 2;

  explicit CDialog(int template_id, QWidget* parent = nullptr);

  // Builds the window and its controls from the template, centres the
  // window and runs OnInitDialog; shows nothing. False when the template
  // or one of its control classes is unknown. Once created, true.
  bool Create();
  // Creates the dialog and runs it modally until it ends. Returns the id
  // that ended it, or -1 when it could not be created.
  int DoModal();

  // nullptr when the dialog has no control `id`.
  QWidget* GetDlgItem(int id) const;
  // Every control, in creation order.
  const std::vector<DialogItem>& Items() const { return items_; }
  // Runs DoDataExchange: members to controls when `save_and_validate` is
  // false, controls to members when it is true.
  bool UpdateData(bool save_and_validate = true);
  // nullptr when the window has no system menu.
  SystemMenu* GetSystemMenu() { return system_menu_.get(); }
  void SetIcon(const QIcon& icon, bool big);
  void DragAcceptFiles(bool accept = true);
  bool IsIconic() const { return isMinimized(); }

  virtual void OnSysCommand(unsigned id, long long param);
  virtual void OnPaint();
  virtual void OnDropFiles(DropHandle& drop);

 protected:
  // Runs once the controls exist. Returning true leaves the focus to the
  // dialog, which gives it to the first control with a Tab stop.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx);
  virtual void OnOK();
  virtual void OnCancel();

  // The size of the icon a window draws for itself.
  QSize SystemIconSize() const;

  void accept() override;
  void reject() override;
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool BuildFromTemplate(const DialogTemplate& dialog);
  bool CreateControls(const DialogTemplate& dialog);
  void CenterWindow();
  void FocusFirstTabStop();
  void OnCommand(int id);

  int template_id_;
  bool created_ = false;
  std::vector<DialogItem> items_;
  std::unique_ptr<SystemMenu> system_menu_;
};

}  // namespace quillet
