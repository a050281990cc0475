// The conversions of a batch, run ahead of its report on threads of their
// own and handed over in the batch's order, so that the report reads the
// same however many pages are converted at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/capture_page.h"

namespace quillet {

struct ConversionResult {
  bool converted = false;
  std::string message;
};

class ConversionsAhead {
 public:
  // Starts converting `pages`, in their order, on up to `jobs` threads.
  // With one job or one page, or when no thread can be started, each page
  // is converted only when it is taken, on the taking thread.
  ConversionsAhead(std::vector<std::string> pages, OutputFormat format, unsigned jobs);
  // Lets the conversions under way finish and starts no more.
  ~ConversionsAhead();
  ConversionsAhead(const ConversionsAhead&) = delete;
  ConversionsAhead& operator=(const ConversionsAhead&) = delete;

  // The outcome of pages[index], once it is there. Each page is taken once.
  ConversionResult Take(std::size_t index);

 private:
  struct Slot {
    ConversionResult result;
    bool finished = false;
  };
  void Work();

  const std::vector<std::string> pages_;
  const OutputFormat format_;
  std::vector<Slot> slots_;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace quillet
