// The main window, built by the system from dialog template 102: a drop
// area, a progress bar, the log box and "End". Files dropped onto it, or
// given to the program at its start, are converted one after the other
// off the window's thread, with the report growing in the log box; a
// double-click on a converted file's line there opens that file.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window_win32/drop_batch_thread.h"

namespace quillet {

// What the main dialog is built with.
struct MainDialogSetup {
  // Converted at once when the window opens, as a drop of these files.
  std::vector<std::string> start_files;
  // Where the window keeps its choice of PNGs: a key under
  // HKEY_CURRENT_USER.
  std::wstring settings_key = L"Software\\Quillet";
  // The batch a drop runs: RunDropBatch.
  BatchRunner run_batch;
  // Opens a file the batch wrote with the system's viewer for it; true
  // when the viewer was started.
  std::function<bool(HWND owner, const std::wstring& path)> open_file;
};

// No files at start, the user's own settings, RunDropBatch and the shell's
// viewers.
MainDialogSetup ProgramSetup();

class CQuilletDlg {
 public:
  // Templates, strings and the icon come from `resources`, the module that
  // holds them (the program itself).
  CQuilletDlg(HINSTANCE resources, MainDialogSetup setup);
  CQuilletDlg(const CQuilletDlg&) = delete;
  CQuilletDlg& operator=(const CQuilletDlg&) = delete;

  // Runs the dialog until "End", Esc or Close; during a batch the window
  // ends once the page in hand is finished. Returns the id that ended it,
  // or -1 when the window could not be created.
  INT_PTR DoModal();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  BOOL OnInitDialog();
  bool OnSysCommand(UINT id);
  bool OnPaint();
  HICON OnQueryDragIcon() const;
  void OnDropFiles(HDROP drop);
  bool OnCommand(UINT id);
  void OnActivate(UINT state);
  bool OnNotify(const NMHDR& header, LPARAM lparam);
  bool OnContextMenu(HWND window, POINT at);

  void AddSystemMenuEntries();
  void SetWritePng(bool on);
  void End(int result);
  bool StartBatch(std::vector<std::string> paths);
  void OnBatchSteps();
  void ShowAppended(const std::string& text);
  void OnBatchFinished(bool stopped);
  void OnLogDoubleClick(POINT at);
  void CopyReport();

  HWND LogBox() const;
  HWND ProgressBar() const;

  HINSTANCE m_resources;
  MainDialogSetup m_setup;
  HICON m_hIcon;
  HICON m_hSmallIcon;
  HWND m_hWnd = nullptr;
  bool m_writePng = false;
  // What ends the window once the batch in hand stops, if anything does.
  std::optional<int> m_ending;
  // The batch's report so far: its line feeds, the line of its first
  // failure, and the files it wrote by the line that reports each.
  int m_logLines = 0;
  std::optional<int> m_firstFailureLine;
  std::map<int, std::wstring> m_writtenFiles;
  // Last: it is stopped and joined before anything its steps reach goes.
  std::optional<DropBatchThread> m_batch;
};

}  // namespace quillet
