// The drop batch: every dropped file in the order the shell listed it,
// converted or skipped, with the report growing in the log box and the
// progress bar moving on per file. The batch runs on a thread of its own;
// its steps come back here in order, while the window goes on painting and
// answering. While a batch runs the window takes no drop: the shell shows
// at once that nothing can be dropped, and a drop that arrives all the
// same is refused with a beep, since it would wipe the report the user is
// reading.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/files/win32/wide_text_win32.h"
#include "resources/window_texts.h"
#include "window_win32/dropped_files.h"
#include "window_win32/log_box.h"
#include "window_win32/quillet_dlg.h"
#include "window_win32/report_lines.h"

namespace quillet {

namespace {

LPARAM ProgressValue(std::size_t count) { return static_cast<LPARAM>(std::min<std::size_t>(count, INT_MAX)); }

int LineFeeds(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

void CQuilletDlg::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths = DroppedPaths(drop);
  DragFinish(drop);
  if (!StartBatch(std::move(paths))) MessageBeep(MB_ICONWARNING);
}

bool CQuilletDlg::StartBatch(std::vector<std::string> paths) {
  if (m_batch->IsRunning()) return false;
  SetLogText(LogBox(), L"");
  m_logLines = 0;
  m_firstFailureLine.reset();
  m_writtenFiles.clear();
  DragAcceptFiles(m_hWnd, FALSE);
  BatchOptions options;
  options.format = m_writePng ? OutputFormat::Png : OutputFormat::Bitmap;
  return m_batch->Start(m_setup.run_batch, std::move(paths), options);
}

// Every step that came in at once; the text they append goes to the box
// in one piece.
void CQuilletDlg::OnBatchSteps() {
  std::string appended;
  int appended_lines = 0;
  std::optional<bool> finished;
  for (const BatchStep& step : m_batch->TakeSteps()) {
    switch (step.kind) {
      case BatchStep::Kind::Started:
        SendMessageW(ProgressBar(), PBM_SETRANGE32, 0, ProgressValue(step.count));
        SendMessageW(ProgressBar(), PBM_SETPOS, 0, 0);
        break;
      case BatchStep::Kind::Appended:
        appended += step.text;
        appended_lines += LineFeeds(step.text);
        break;
      case BatchStep::Kind::Converted:
        // The message of the written file comes next, on a line of its own.
        m_writtenFiles[m_logLines + appended_lines] = WideFromUtf8(step.text);
        break;
      case BatchStep::Kind::Advanced:
        SendMessageW(ProgressBar(), PBM_SETPOS, static_cast<WPARAM>(ProgressValue(step.count)), 0);
        break;
      case BatchStep::Kind::Finished:
        finished = step.stopped;
        break;
    }
  }
  ShowAppended(appended);
  if (finished) {
    OnBatchFinished(*finished);
  } else {
    // On the screen before the next steps are taken.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

// Failures are shown in a colour of their own.
void CQuilletDlg::ShowAppended(const std::string& text) {
  int line = m_logLines;
  for (const LogRun& run : SplitIntoRuns(text)) {
    if (run.failure && !m_firstFailureLine) {
      // A page's error stands under the line that names the page.
      m_firstFailureLine = run.text.starts_with("Error: ") ? line - 1 : line;
    }
    AppendLogText(LogBox(), WideFromUtf8(run.text), !run.failure, kFailureColour);
    line += LineFeeds(run.text);
  }
  m_logLines = line;
}

// A batch that ran to its end leaves its last lines at the top of the box,
// the count among them. One with failures leaves its count line at the
// bottom of the box and its first failure in view above it; when the two
// are too far apart for one view, the first failure stands at the top. A
// batch stopped by the window's end leaves it.
void CQuilletDlg::OnBatchFinished(bool stopped) {
  if (m_ending) {
    EndDialog(m_hWnd, *m_ending);
    return;
  }
  if (!stopped) {
    const int lines = m_logLines + 1;
    int top = std::max(0, lines - kLinesKeptInView);
    if (m_firstFailureLine) top = std::min(*m_firstFailureLine, std::max(0, lines - LinesInView(LogBox())));
    ScrollLineToTop(LogBox(), top);
  }
  DragAcceptFiles(m_hWnd, TRUE);
}

}  // namespace quillet
