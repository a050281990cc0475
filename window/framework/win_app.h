// The application object. The program defines exactly one, as a global;
// constructing it registers it, and RunApplication starts it.
#pragma once

#include <QWidget>

namespace quillet {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Starts the application. Returning false ends it at once, without an
  // event loop of its own: right for an application that lives in one
  // modal dialog.
  virtual bool InitInstance();

  // The window that stands for the application while it runs.
  QWidget* m_pMainWnd = nullptr;
};

// The registered application object, or nullptr.
CWinApp* CurrentApp();

// The look and names every window of the program shares: the classic,
// unthemed style with its own palette, the program's name and version.
// Needs a QApplication.
void PrepareApplication();

// Builds the Qt application, prepares it and starts the registered
// application object. Returns the process's exit code.
int RunApplication(int& argc, char* argv[]);

}  // namespace quillet
