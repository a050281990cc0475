/*
 * Carries a batch's steps from a worker thread to the window's: the observer turns each callback
 * into a BatchStep, Push queues it under the mutex, and TakeSteps empties the queue on the
 * window's side. Finished is pushed last, once run_batch has returned, and taking it is what lets
 * Start accept another batch.
 */
#include "window_win32/drop_batch_thread.h"

#include <utility>

namespace quillet {

class DropBatchThread::QueueingObserver : public BatchObserver {
 public:
  explicit QueueingObserver(DropBatchThread& thread) : thread_(thread) {}

  void Started(std::size_t total) override { thread_.Push({BatchStep::Kind::Started, total, {}, false}); }
  void Appended(std::string_view text) override {
    thread_.Push({BatchStep::Kind::Appended, 0, std::string(text), false});
  }
  void Converted(const std::string& output_path) override {
    thread_.Push({BatchStep::Kind::Converted, 0, output_path, false});
  }
  void Advanced(std::size_t done) override { thread_.Push({BatchStep::Kind::Advanced, done, {}, false}); }
  bool StopRequested() override {
    // Once true it stays true, and Finished reports this answer rather than stop_ itself: a Stop
    // that comes after the last question leaves it false.
    stopped_ = stopped_ || thread_.stop_;
    return stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  DropBatchThread& thread_;
  bool stopped_ = false;
};

DropBatchThread::DropBatchThread(HWND window, UINT message) : window_(window), message_(message) {}

DropBatchThread::~DropBatchThread() {
  Stop();
  Join();
}

bool DropBatchThread::Start(const BatchRunner& run_batch, std::vector<std::string> paths, BatchOptions options) {
  if (running_) return false;
  Join();
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, run_batch, paths = std::move(paths), options] {
    QueueingObserver observer(*this);
    run_batch(paths, observer, options);
    Push({BatchStep::Kind::Finished, 0, {}, observer.stopped()});
  });
  return true;
}

void DropBatchThread::Push(BatchStep step) {
  bool was_empty = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Read under the same lock as the push: a take between the two could otherwise empty the queue
    // and leave this step waiting with no message posted.
    was_empty = steps_.empty();
    steps_.push_back(std::move(step));
  }
  // One message for all that gathers before the window comes to it.
  if (was_empty) PostMessageW(window_, message_, 0, 0);
}

std::vector<BatchStep> DropBatchThread::TakeSteps() {
  std::vector<BatchStep> taken;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken.assign(std::make_move_iterator(steps_.begin()), std::make_move_iterator(steps_.end()));
    steps_.clear();
  }
  // Finished is the worker's last push, so the join waits only for the thread to return from it.
  if (!taken.empty() && taken.back().kind == BatchStep::Kind::Finished) {
    Join();
    running_ = false;
  }
  return taken;
}

void DropBatchThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace quillet
