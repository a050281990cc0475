/*
 * Runs one batch at a time on a worker thread and turns its observer calls into signals. Start
 * launches Run, which ends by emitting Finished; the handler for that joins the thread and allows
 * the next Start.
 */
#include "window_qt/drop_batch_thread.h"

namespace quillet {

namespace {

// Lives on the worker's stack for one batch, and must not outlast the thread object and stop flag
// it refers to.
class SignallingObserver : public BatchObserver {
 public:
  SignallingObserver(DropBatchThread& thread, const std::atomic<bool>& stop) : thread_(thread), stop_(stop) {}

  void Started(std::size_t total) override { emit thread_.Started(static_cast<qint64>(total)); }

  void Appended(std::string_view text) override {
    emit thread_.Appended(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

  void Converted(const std::string& output_path) override {
    emit thread_.Converted(QByteArray::fromStdString(output_path));
  }

  void Advanced(std::size_t done) override { emit thread_.Advanced(static_cast<qint64>(done)); }

  bool StopRequested() override {
    // Latched, so Finished reports a stop only if the batch was told of it; a Stop after the last
    // query does not count.
    stopped_ = stopped_ || stop_;
    return stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  DropBatchThread& thread_;
  const std::atomic<bool>& stop_;
  bool stopped_ = false;
};

}  // namespace

DropBatchThread::DropBatchThread(BatchRunner run_batch, QObject* parent)
    : QObject(parent), run_batch_(std::move(run_batch)) {
  // The thread that ran a batch is joined once its last signal is in.
  connect(this, &DropBatchThread::Finished, this, [this] {
    Join();
    running_ = false;
  });
}

DropBatchThread::~DropBatchThread() {
  // Stop comes first, or Join would wait for the whole batch.
  Stop();
  Join();
}

bool DropBatchThread::Start(std::vector<std::string> paths, const BatchOptions& options) {
  if (running_) return false;
  // Reset before the thread starts, so that an earlier Stop cannot end the new batch.
  stop_ = false;
  running_ = true;
  thread_ = std::thread(&DropBatchThread::Run, this, std::move(paths), options);
  return true;
}

void DropBatchThread::Stop() { stop_ = true; }

void DropBatchThread::Run(std::vector<std::string> paths, BatchOptions options) {
  SignallingObserver observer(*this, stop_);
  run_batch_(paths, observer, options);
  emit Finished(observer.stopped());
}

void DropBatchThread::Join() {
  // Joining a thread that never started or is already joined would throw.
  if (thread_.joinable()) thread_.join();
}

}  // namespace quillet
