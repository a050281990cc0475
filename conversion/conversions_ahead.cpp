/*
 * Worker threads claim page indices from the counter next_, convert, and leave each result in the
 * slot of its index, where Take waits for it. With no threads, Take converts the page itself.
 */
#include "conversion/conversions_ahead.h"

#include <algorithm>
#include <system_error>

namespace quillet {

ConversionsAhead::ConversionsAhead(std::vector<std::string> pages, OutputFormat format, unsigned jobs)
    : pages_(std::move(pages)), format_(format), slots_(pages_.size()) {
  if (jobs < 2 || pages_.size() < 2) return;
  // 8 jobs for 3 pages start 3 threads.
  const std::size_t threads = std::min<std::size_t>(jobs, pages_.size());
  try {
    while (threads_.size() < threads) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // The threads that did start convert every page all the same.
  }
}

ConversionsAhead::~ConversionsAhead() {
  stopping_ = true;
  // Destroying a thread that is still joinable would end the program.
  for (std::thread& thread : threads_) thread.join();
}

void ConversionsAhead::Work() {
  // Checks for a stop before claiming, so a claimed page is always converted.
  for (std::size_t index; !stopping_ && (index = next_++) < pages_.size();) {
    ConversionResult result;
    result.converted = ConvertHtmlFile(pages_[index], result.message, format_);
    {
      std::lock_guard lock(mutex_);
      slots_[index].result = std::move(result);
      slots_[index].finished = true;
    }
    finished_.notify_all();
  }
}

ConversionResult ConversionsAhead::Take(std::size_t index) {
  if (threads_.empty()) {
    ConversionResult result;
    result.converted = ConvertHtmlFile(pages_[index], result.message, format_);
    return result;
  }
  std::unique_lock lock(mutex_);
  // A page finished before this call is seen at once, without waiting for a notification.
  finished_.wait(lock, [&] { return slots_[index].finished; });
  return std::move(slots_[index].result);
}

}  // namespace quillet
