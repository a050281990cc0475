// The main window: a drop area, a progress bar, the log box and "End".
// Files dropped onto it are converted one after the other (OnDropFiles),
// with a running report in the log box; a double-click on a converted
// file's line there opens that file.
#pragma once

#include <cstddef>
#include <string_view>

#include <QIcon>
#include <QString>

#include "conversion/drop_batch.h"
#include "window/framework/dialog.h"
#include "window/framework/progress_ctrl.h"

namespace quillet {

class RichEditBox;

class CQuilletDlg : public CDialog, private BatchObserver {
  Q_OBJECT

 public:
  explicit CQuilletDlg(QWidget* parent = nullptr);

  // The About entry opens the About box; everything else is the window's.
  void OnSysCommand(unsigned id, long long param) override;
  // Draws the icon centred while the window is minimized.
  void OnPaint() override;
  // The image shown while the minimized window is dragged.
  QIcon OnQueryDragIcon() const;
  // Converts the dropped files and reports on them in the log box.
  void OnDropFiles(DropHandle& drop) override;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void AddAboutEntry();
  void ScrollLastLinesToTop();
  RichEditBox* LogBox() const;
  void ConnectLogDoubleClick();
  void OnLogLineDoubleClicked(int line);

  // The batch's report, as it goes.
  void Started(std::size_t total) override;
  void Appended(std::string_view text) override;
  void Advanced(std::size_t done) override;

  QIcon m_hIcon;
  QString m_logText;  // the whole text of the log box
  CProgressCtrl m_progress;
};

}  // namespace quillet
