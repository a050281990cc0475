// Dialog data exchange: moves values between a dialog's members and its
// controls, in the direction UpdateData asks for.
#pragma once

#include <QString>

#include "window/framework/progress_ctrl.h"

namespace quillet {

class CDialog;

struct CDataExchange {
  CDialog* dialog = nullptr;
  // True: controls to members. False: members to controls.
  bool save_and_validate = false;
};

// Exchanges `value` with the text of control `id`; nothing happens when
// the dialog has no such control.
void DDX_Text(CDataExchange* dx, int id, QString& value);

// Binds `control` to progress bar `id`, the first time only.
void DDX_Control(CDataExchange* dx, int id, CProgressCtrl& control);

}  // namespace quillet
