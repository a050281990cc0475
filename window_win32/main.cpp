// The program: the main window run as a modal dialog, the program's only
// loop, with the files it was given converted at once.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "window_win32/dropped_files.h"
#include "window_win32/quillet_dlg.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  // The shell's viewers, which a double-click on the log starts, may be
  // COM objects that want a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  quillet::MainDialogSetup setup = quillet::ProgramSetup();
  setup.start_files = quillet::FilesGivenAtStart(GetCommandLineW());
  quillet::CQuilletDlg dialog(instance, std::move(setup));
  dialog.DoModal();
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
