/*
 * Copies text between dialog members and controls, and binds progress bars, finding controls by
 * id.
 */
#include "window/framework/data_exchange.h"

#include "window/framework/dialog.h"
#include "window/framework/window_text.h"

namespace quillet {

void DDX_Text(CDataExchange* dx, int id, QString& value) {
  QWidget* item = dx->dialog->GetDlgItem(id);
  if (item == nullptr) return;
  if (dx->save_and_validate) {
    value = GetWindowText(*item);
  } else {
    SetWindowText(*item, value);
  }
}

void DDX_Control(CDataExchange* dx, int id, CProgressCtrl& control) {
  if (control.IsAttached()) return;
  // The cast gives null for a missing control or another kind of widget.
  control.Attach(qobject_cast<QProgressBar*>(dx->dialog->GetDlgItem(id)));
}

}  // namespace quillet
