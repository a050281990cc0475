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

#include "conversion/files/durability.h"
#include "conversion/output_format.h"

namespace quillet {

struct ConversionResult {
  bool converted = false;
  std::string message;
};

class ConversionsAhead {
 public:
  // A synced output's commit waits for the disk and computes nothing, so a
  // batch of synced outputs has this many threads more per job, whose
  // pages wait for the disk while the next ones compute. A file system
  // commits the syncs that come together in one go: the more of them wait
  // side by side, the fewer commits the disk makes for the batch.
  static constexpr unsigned kDiskWaitsPerJob = 4;

  // Starts converting `pages`, in their order, with up to `jobs` of them
  // computing at once, and for synced outputs up to kDiskWaitsPerJob times
  // as many more waiting for the disk. A page that reads or writes what an
  // earlier page writes or reads waits until every page before it is done
  // (batch_places.h).
  // With one job or one page, or when no thread can be started, each page
  // is converted only when it is taken, on the taking thread.
  ConversionsAhead(std::vector<std::string> pages, OutputFormat format, unsigned jobs,
                   Durability durability = Durability::Synced);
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
  class ComputingTurn;
  void Work();
  // Waits until every page before `index` is converted. False when the
  // batch stops meanwhile.
  bool AwaitTurn(std::size_t index);
  // Waits until fewer than `computing_limit_` pages compute and counts
  // one more. False when the batch stops meanwhile.
  bool StartComputing();
  void StopComputing();

  const std::vector<std::string> pages_;
  const OutputFormat format_;
  const Durability durability_;
  std::vector<bool> waits_turn_;
  std::vector<Slot> slots_;           // guarded by mutex_
  std::size_t finished_in_order_ = 0;  // guarded by mutex_: slots before it are finished
  std::size_t computing_limit_ = 0;
  std::size_t computing_ = 0;  // guarded by mutex_
  std::condition_variable computing_ended_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};  // set under mutex_, so that a waiting page hears it
  std::vector<std::thread> threads_;
};

}  // namespace quillet
