// A drop batch run off the window's thread, so that the window keeps
// painting, moving and answering while pages convert. The batch's steps
// wait in a queue of their own, in the order the batch took them; the
// window is told by one posted message whenever the queue stops being
// empty, and takes every step waiting then. A queue of its own, rather
// than a message per step, because a thread's message queue is bounded
// and a batch of skipped files outruns any window.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/batch/drop_batch.h"

namespace quillet {

// Runs the batch over the paths and reports every step to the observer:
// RunDropBatch, unless a test paces the batch.
using BatchRunner =
    std::function<void(const std::vector<std::string>& paths, BatchObserver& observer, const BatchOptions& options)>;

// One step of the batch, as BatchObserver reports it.
struct BatchStep {
  enum class Kind { Started, Appended, Converted, Advanced, Finished };
  Kind kind = Kind::Appended;
  std::size_t count = 0;  // Started: the total; Advanced: files done
  std::string text;       // Appended: the report's text; Converted: the file written
  bool stopped = false;   // Finished: ended early, without its count line
};

class DropBatchThread {
 public:
  // `window` receives `message` whenever steps are waiting.
  DropBatchThread(HWND window, UINT message);
  // Stops the batch as Stop does and waits for it.
  ~DropBatchThread();
  DropBatchThread(const DropBatchThread&) = delete;
  DropBatchThread& operator=(const DropBatchThread&) = delete;

  // Starts `run_batch` over `paths` on a thread of its own, unless a batch
  // is running: returns false then. A batch runs until its Finished step
  // has been taken.
  bool Start(const BatchRunner& run_batch, std::vector<std::string> paths, BatchOptions options);
  bool IsRunning() const { return running_; }
  // Lets the page in hand finish and starts no other: the batch then
  // finishes early, without its count line.
  void Stop() { stop_ = true; }

  // Every step waiting, oldest first. The Finished step is the last of a
  // batch; once it is taken, the thread is joined and another may start.
  std::vector<BatchStep> TakeSteps();

 private:
  class QueueingObserver;
  void Push(BatchStep step);
  void Join();

  const HWND window_;
  const UINT message_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool running_ = false;  // the window's thread alone reads and writes it
  std::mutex mutex_;
  std::deque<BatchStep> steps_;  // guarded by mutex_
};

}  // namespace quillet
