#include "conversion/batch/conversions_ahead.h"

#include <algorithm>
#include <system_error>

#include "conversion/batch/batch_places.h"
#include "conversion/html_file_conversion.h"
#include "conversion/memory/kept_blocks.h"

namespace quillet {

ConversionsAhead::ConversionsAhead(std::vector<std::string> pages, OutputFormat format, unsigned jobs,
                                   Durability durability)
    : pages_(std::move(pages)), format_(format), durability_(durability), slots_(pages_.size()) {
  if (jobs < 2 || pages_.size() < 2) return;
  try {
    waits_turn_ = PagesThatWaitTheirTurn(pages_, format_);
  } catch (...) {
    // Without knowing where they go, pages are converted one after the other.
    waits_turn_.assign(pages_.size(), true);
  }
  computing_limit_ = jobs;
  const std::size_t waiting_threads = durability_ == Durability::Synced ? std::size_t{jobs} * kDiskWaitsPerJob : 0;
  const std::size_t threads = std::min<std::size_t>(std::size_t{jobs} + waiting_threads, pages_.size());
  try {
    while (threads_.size() < threads) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // The threads that did start convert every page all the same.
  }
}

ConversionsAhead::~ConversionsAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  finished_.notify_all();
  computing_ended_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  GiveBackKeptBlocks();
}

// A page's hold on one of the batch's computing places, from the start of
// its conversion until its file only waits for the disk, or the
// conversion ends.
class ConversionsAhead::ComputingTurn final : public DiskWaitListener {
 public:
  explicit ComputingTurn(ConversionsAhead& batch) : batch_(batch), holds_(batch.StartComputing()) {}
  ~ComputingTurn() { WaitsForTheDisk(); }
  ComputingTurn(const ComputingTurn&) = delete;
  ComputingTurn& operator=(const ComputingTurn&) = delete;
  bool holds() const { return holds_; }
  void WaitsForTheDisk() noexcept override {
    if (holds_) batch_.StopComputing();
    holds_ = false;
  }

 private:
  ConversionsAhead& batch_;
  bool holds_;
};

void ConversionsAhead::Work() {
  for (std::size_t index; !stopping_ && (index = next_++) < pages_.size();) {
    if (waits_turn_[index] && !AwaitTurn(index)) return;
    ComputingTurn computing(*this);
    if (!computing.holds()) return;
    ConversionResult result;
    result.converted = ConvertHtmlFile(pages_[index], result.message, format_, durability_, &computing);
    computing.WaitsForTheDisk();
    {
      std::lock_guard lock(mutex_);
      slots_[index].result = std::move(result);
      slots_[index].finished = true;
      while (finished_in_order_ < slots_.size() && slots_[finished_in_order_].finished) ++finished_in_order_;
    }
    finished_.notify_all();
  }
}

bool ConversionsAhead::AwaitTurn(std::size_t index) {
  std::unique_lock lock(mutex_);
  // Every page before this one is under way on another thread, so its
  // turn comes, unless the batch stops.
  finished_.wait(lock, [&] { return finished_in_order_ >= index || stopping_; });
  return !stopping_;
}

bool ConversionsAhead::StartComputing() {
  std::unique_lock lock(mutex_);
  computing_ended_.wait(lock, [&] { return computing_ < computing_limit_ || stopping_; });
  if (stopping_) return false;
  ++computing_;
  return true;
}

void ConversionsAhead::StopComputing() {
  {
    std::lock_guard lock(mutex_);
    --computing_;
  }
  computing_ended_.notify_one();
}

ConversionResult ConversionsAhead::Take(std::size_t index) {
  if (threads_.empty()) {
    ConversionResult result;
    result.converted = ConvertHtmlFile(pages_[index], result.message, format_, durability_);
    return result;
  }
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return slots_[index].finished; });
  return std::move(slots_[index].result);
}

}  // namespace quillet
