// The main window: a drop area, a progress bar, the log box and "End".
// Files dropped onto it are converted one after the other off the GUI
// thread (OnDropFiles), with a running report in the log box; a
// double-click on a converted file's line there opens that file. Its
// system menu chooses between bitmaps and PNGs, remembered across runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "window_qt/drop_batch_thread.h"
#include "window_qt/system_menu.h"
#include "window_qt/written_files.h"

class QProgressBar;
class QPushButton;

namespace quillet {

class LogBox;
class ViewerInFront;

// What the main dialog is built with.
struct MainDialogSetup {
  // String 101, the text of the system menu's About entry; when it is
  // empty the menu gets no About entry.
  QString about_entry;
  // The batch a drop runs.
  BatchRunner run_batch;
};

// String 101 and RunDropBatch.
MainDialogSetup ProgramSetup();

class CQuilletDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CQuilletDlg(QWidget* parent = nullptr);
  CQuilletDlg(const MainDialogSetup& setup, QWidget* parent);
  ~CQuilletDlg() override;

  // The About entry opens the About box, the PNG entry switches between
  // PNGs and bitmaps; the rest is the window's.
  void OnSysCommand(unsigned id);
  // Starts converting `paths` and reporting on them in the log box; the
  // batch runs on while the window goes on. Returns false, and takes
  // nothing, while a batch is running.
  bool OnDropFiles(std::vector<std::string> paths);
  bool IsBatchRunning() const { return batch_.IsRunning(); }
  // Whether drops are converted into PNGs rather than bitmaps.
  bool WritesPng() const { return writes_png_; }

  const std::vector<SystemMenuItem>& SystemMenuItems() const { return system_menu_.Items(); }

  // End, Esc and the close box come here. During a batch the window ends
  // once the page in hand is finished, so no page is left half-written.
  void done(int result) override;

 signals:
  // The batch started by a drop is over and its report is complete.
  void BatchFinished();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnInitDialog(const QString& about_entry);
  void AddMenuEntries(const QString& about_entry);
  void SetWritesPng(bool png);
  void ConnectBatch();
  void ShowTheEndOfTheReport();
  void OnLogLineDoubleClicked(int line);

  void OnBatchStarted(qint64 total);
  void OnBatchAppended(const QString& text);
  void OnBatchConverted(const QByteArray& output_path);
  void OnBatchAdvanced(qint64 done);
  void OnBatchFinished(bool stopped);

  QPushButton* end_ = nullptr;
  LogBox* log_ = nullptr;
  QProgressBar* progress_ = nullptr;
  ViewerInFront* viewer_in_front_ = nullptr;
  SystemMenu system_menu_{true};
  bool writes_png_ = false;
  // What ends the window once the batch in hand stops, if anything does.
  std::optional<int> ending_;
  WrittenFiles written_files_;
  // Last: it is stopped and joined before anything its steps reach goes.
  DropBatchThread batch_;
};

}  // namespace quillet
