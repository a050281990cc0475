// The About box: the program's name, its authors and what it does.
#pragma once

#include "window/framework/dialog.h"

namespace quillet {

class CAboutDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace quillet
