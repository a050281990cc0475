// A double-click on a "Converted ..." line of the log opens the file that
// line names with the desktop's viewer for it, so the user can look at the
// picture without hunting for it in the file manager. Every other line is
// left to the log box alone.
#include <optional>

#include <QDesktopServices>
#include <QUrl>

#include "window/converted_line.h"
#include "window/log_box.h"
#include "window/quillet_dlg.h"

namespace quillet {

void CQuilletDlg::OnLogLineDoubleClicked(int line) {
  const std::optional<QString> path = ConvertedFileOf(log_->GetLine(line));
  // The path is a file name, not a URL: '#', '%' and spaces are its own.
  if (path) QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
}

}  // namespace quillet
