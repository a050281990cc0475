// The memory a reading of a page works in: the page's text, a chunk at a
// time, and the values of one piece. A thread reads one page after
// another, so each thread keeps one set for all of them: fresh memory costs
// its clearing and a page fault per 4 KB, far more than a small page's
// whole reading.
#pragma once

#include <cstdint>
#include <vector>

namespace quillet {

struct ReadingBuffers {
  std::vector<std::uint8_t> text;    // see PageChunks
  std::vector<std::uint8_t> values;  // see PageScan
};

// The thread's buffers for as long as it lives; a reading begun while
// another one on the same thread still holds them gets buffers of its own.
class BorrowedReadingBuffers {
 public:
  BorrowedReadingBuffers();
  ~BorrowedReadingBuffers();
  BorrowedReadingBuffers(const BorrowedReadingBuffers&) = delete;
  BorrowedReadingBuffers& operator=(const BorrowedReadingBuffers&) = delete;

  ReadingBuffers& get() { return *buffers_; }

 private:
  ReadingBuffers* buffers_;
  ReadingBuffers own_;
  bool from_thread_ = false;
};

}  // namespace quillet
