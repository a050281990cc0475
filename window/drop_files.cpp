// The drop batch: every dropped file in the order the file manager listed
// it, converted or skipped, with the report growing in the log box and the
// progress bar moving on per file. It runs to the end inside the drop, so
// the log box and the bar are painted at once after every step.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "window/framework/rich_edit.h"
#include "window/quillet_dlg.h"

namespace quillet {

namespace {

int ProgressValue(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT_MAX)); }

}  // namespace

void CQuilletDlg::OnDropFiles(DropHandle& drop) {
  m_logText.clear();
  std::vector<std::string> paths;
  const std::size_t count = DragQueryFileCount(drop);
  for (std::size_t i = 0; i < count; ++i) paths.push_back(DragQueryFile(drop, i));
  DragFinish(drop);
  RunDropBatch(paths, *this);
  ScrollLastLinesToTop();
}

void CQuilletDlg::Started(std::size_t total) {
  m_progress.SetRange32(0, ProgressValue(total));
  m_progress.SetPos(0);
}

void CQuilletDlg::Appended(std::string_view text) {
  m_logText += QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  UpdateData(false);
  if (RichEditBox* log = LogBox()) log->repaint();
}

void CQuilletDlg::Advanced(std::size_t done) {
  m_progress.SetPos(ProgressValue(done));
  m_progress.UpdateWindow();
}

// Pushing the text shows its start; the last five lines of the report are
// what the user wants to see, so they go to the top of the box.
void CQuilletDlg::ScrollLastLinesToTop() {
  RichEditBox* log = LogBox();
  if (log == nullptr) return;
  log->LineScroll(log->GetLineCount() - 5, 0);
}

}  // namespace quillet
