// The drop batch: every dropped file in the order the shell listed it,
// converted or skipped, with the report growing in the log box and the
// progress bar moving on per file. It runs to the end inside the drop, so
// the log box and the bar are painted at once after every step.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "resources/window_texts.h"
#include "window_win32/dropped_files.h"
#include "window_win32/log_box.h"
#include "window_win32/quillet_dlg.h"
#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

LPARAM ProgressValue(std::size_t count) { return static_cast<LPARAM>(std::min<std::size_t>(count, INT_MAX)); }

}  // namespace

void CQuilletDlg::OnDropFiles(HDROP drop) {
  const std::vector<std::string> paths = DroppedPaths(drop);
  DragFinish(drop);
  SetLogText(LogBox(), L"");
  RunDropBatch(paths, *this);
  ScrollLastLinesToTop(LogBox(), kLinesKeptInView);
}

void CQuilletDlg::Started(std::size_t total) {
  SendMessageW(ProgressBar(), PBM_SETRANGE32, 0, ProgressValue(total));
  SendMessageW(ProgressBar(), PBM_SETPOS, 0, 0);
}

void CQuilletDlg::Appended(std::string_view text) { AppendLogText(LogBox(), WideFromUtf8(text)); }

void CQuilletDlg::Advanced(std::size_t done) {
  SendMessageW(ProgressBar(), PBM_SETPOS, static_cast<WPARAM>(ProgressValue(done)), 0);
  UpdateWindow(ProgressBar());
}

}  // namespace quillet
