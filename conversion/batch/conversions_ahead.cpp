#include "conversion/batch/conversions_ahead.h"

#include <algorithm>
#include <system_error>

#include "conversion/batch/batch_places.h"
#include "conversion/html_file_conversion.h"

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
  const std::size_t threads = std::min<std::size_t>(jobs, pages_.size());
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
  for (std::thread& thread : threads_) thread.join();
}

void ConversionsAhead::Work() {
  for (std::size_t index; !stopping_ && (index = next_++) < pages_.size();) {
    if (waits_turn_[index] && !AwaitTurn(index)) return;
    ConversionResult result;
    result.converted = ConvertHtmlFile(pages_[index], result.message, format_, durability_);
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
