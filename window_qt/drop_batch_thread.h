// A drop batch run off the GUI thread, so that the window keeps painting
// and answering the desktop while pages convert. Every step of the batch
// arrives as a signal, queued to the thread this object lives in, in the
// order the batch took them.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "conversion/batch/drop_batch.h"

namespace quillet {

// Runs the batch over the paths and reports every step to the observer:
// RunDropBatch, unless a test paces the batch itself.
using BatchRunner = std::function<void(const std::vector<std::string>& paths, BatchObserver& observer,
                                       const BatchOptions& options)>;

class DropBatchThread : public QObject {
  Q_OBJECT

 public:
  explicit DropBatchThread(BatchRunner run_batch, QObject* parent = nullptr);
  // Stops the batch as Stop does and waits for it.
  ~DropBatchThread() override;
  DropBatchThread(const DropBatchThread&) = delete;
  DropBatchThread& operator=(const DropBatchThread&) = delete;

  // Starts a batch over `paths`, unless one is running: returns false
  // then. A batch runs until its Finished signal has been delivered.
  bool Start(std::vector<std::string> paths, const BatchOptions& options);
  bool IsRunning() const { return running_; }
  // Lets the page in hand finish and starts no other: the batch then
  // finishes early, without its count line.
  void Stop();

 signals:
  // The batch's steps; see BatchObserver.
  void Started(qint64 total);
  void Appended(const QString& text);
  // `output_path` (the file system's bytes) was written; the Appended
  // signal with its message comes next.
  void Converted(const QByteArray& output_path);
  void Advanced(qint64 done);
  // The batch is over: all of it, or up to the page in hand when stopped.
  void Finished(bool stopped);

 private:
  void Run(std::vector<std::string> paths, BatchOptions options);
  void Join();

  const BatchRunner run_batch_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
};

}  // namespace quillet
