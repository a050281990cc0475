// The main window, built by the system from dialog template 102: a drop
// area, a progress bar, the log box and "End". Files dropped onto it are
// converted one after the other inside the drop (OnDropFiles), with the
// report growing in the log box.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <string_view>

#include "conversion/batch/drop_batch.h"

namespace quillet {

class CQuilletDlg : private BatchObserver {
 public:
  // Templates, strings and the icon come from `resources`, the module that
  // holds them (the program itself).
  explicit CQuilletDlg(HINSTANCE resources);
  CQuilletDlg(const CQuilletDlg&) = delete;
  CQuilletDlg& operator=(const CQuilletDlg&) = delete;
  ~CQuilletDlg() override;

  // Runs the dialog until "End", Esc or Close; returns the id that ended it,
  // or -1 when the window could not be created.
  INT_PTR DoModal();
  // Creates the window without a loop of its own: the caller's loop runs it,
  // and "End", Esc or Close destroy it. Null when it could not be created.
  HWND Create();
  // The window, or null when there is none (before Create, after closing).
  HWND GetSafeHwnd() const { return m_hWnd; }

  BOOL OnInitDialog();
  // The About entry opens the About box; true when the command was that.
  bool OnSysCommand(UINT id, LPARAM param);
  // Draws the icon centred while the window is minimized; true when it did.
  bool OnPaint();
  // The image shown while the minimized window is dragged.
  HICON OnQueryDragIcon() const;
  // Converts the dropped files and reports on them; releases `drop`.
  void OnDropFiles(HDROP drop);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Close(int result);
  void AddAboutEntry();
  HWND LogBox() const;
  HWND ProgressBar() const;

  // The batch's report, as it goes.
  void Started(std::size_t total) override;
  void Appended(std::string_view text) override;
  void Advanced(std::size_t done) override;

  HINSTANCE m_resources;
  HICON m_hIcon;
  HICON m_hSmallIcon;
  HWND m_hWnd = nullptr;
  bool m_modal = false;
};

}  // namespace quillet
