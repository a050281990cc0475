// A double-click on a "Converted ..." line of the log opens the file that
// line names with the desktop's viewer for it, so the user can look at the
// picture without hunting for it in the file manager. Every other line is
// left to the log box alone.
#include <optional>

#include <QDesktopServices>
#include <QUrl>

#include "window/converted_line.h"
#include "window/framework/rich_edit.h"
#include "window/quillet_dlg.h"

namespace quillet {

void CQuilletDlg::ConnectLogDoubleClick() {
  RichEditBox* log = LogBox();
  if (log == nullptr) return;
  connect(log, &RichEditBox::LineDoubleClicked, this, &CQuilletDlg::OnLogLineDoubleClicked);
}

void CQuilletDlg::OnLogLineDoubleClicked(int line) {
  const RichEditBox* log = LogBox();
  if (log == nullptr) return;
  const std::optional<QString> path = ConvertedFileOf(log->GetLine(line));
  // The path is a file name, not a URL: '#', '%' and spaces are its own.
  if (path) QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
}

}  // namespace quillet
