// The application: it lives in its main dialog and ends when that closes.
#pragma once

#include <QWidget>

namespace quillet {

// The look and names every window of the program shares: the classic,
// unthemed style with its own palette, the program's name and version.
// Needs a QApplication.
void PrepareApplication();

class CQuilletApp {
 public:
  // Runs the main dialog modally until it ends, then returns false: the
  // dialog's loop is the program's only one, and the program ends with it.
  bool InitInstance();

  // The main dialog while InitInstance runs it, otherwise nullptr.
  QWidget* MainWindow() const { return main_window_; }

 private:
  QWidget* main_window_ = nullptr;
};

}  // namespace quillet
