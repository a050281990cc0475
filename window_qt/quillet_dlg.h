// The main window: a drop area, a progress bar, the log box and "End".
// Files dropped onto it are converted one after the other off the GUI
// thread (OnDropFiles), with a running report in the log box; a
// double-click on a converted file's line there opens that file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QString>

#include "window_qt/drop_batch_thread.h"
#include "window_qt/system_menu.h"

class QProgressBar;
class QPushButton;

namespace quillet {

class LogBox;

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

  // The About entry opens the About box; everything else is the window's.
  void OnSysCommand(unsigned id);
  // The image shown while the minimized window is dragged.
  QIcon OnQueryDragIcon() const;
  // Starts converting `paths` and reporting on them in the log box; the
  // batch runs on while the window goes on. Returns false, and takes
  // nothing, while a batch is running.
  bool OnDropFiles(std::vector<std::string> paths);
  bool IsBatchRunning() const { return batch_.IsRunning(); }

  const SystemMenu& GetSystemMenu() const { return system_menu_; }
  QWidget* GetDlgItem(int id) const;

  // End, Esc and the close box come here. During a batch the window ends
  // once the page in hand is finished, so no page is left half-written.
  void done(int result) override;

 signals:
  // The batch started by a drop is over and its report is complete.
  void BatchFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnInitDialog(const QString& about_entry);
  void OnPaint();
  void AddAboutEntry(const QString& text);
  void ConnectBatch();
  void ScrollLastLinesToTop();
  void OnLogLineDoubleClicked(int line);
  void RememberWrittenFile(const QString& text);

  void OnBatchStarted(qint64 total);
  void OnBatchAppended(const QString& text);
  void OnBatchConverted(const QByteArray& output_path);
  void OnBatchAdvanced(qint64 done);
  void OnBatchFinished(bool stopped);

  QIcon icon_;
  QPushButton* end_ = nullptr;
  LogBox* log_ = nullptr;
  QProgressBar* progress_ = nullptr;
  SystemMenu system_menu_{true};
  // What ends the window once the batch in hand stops, if anything does.
  std::optional<int> ending_;
  // The files this batch wrote, by the log line that reports each; and the
  // one whose line comes next.
  std::map<int, QByteArray> written_files_;
  std::optional<QByteArray> file_written_now_;
  // Last: it is stopped and joined before anything its steps reach goes.
  DropBatchThread batch_;
};

}  // namespace quillet
