// The About box: the program's name and version, its authors and what it
// does.
#pragma once

#include <QDialog>

namespace quillet {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // Opens centred over `parent`'s window, or over the screen without one.
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace quillet
