/*
 * Lends out one set of buffers per thread, guarded by a flag the constructor sets and the
 * destructor clears.
 */
#include "conversion/page/reading_buffers.h"

namespace quillet {

namespace {

struct ThreadBuffers {
  ReadingBuffers buffers;
  bool lent = false;
};

ThreadBuffers& ThisThreadsBuffers() {
  thread_local ThreadBuffers kept;
  return kept;
}

}  // namespace

BorrowedReadingBuffers::BorrowedReadingBuffers() : buffers_(&own_) {
  ThreadBuffers& kept = ThisThreadsBuffers();
  if (kept.lent) return;
  kept.lent = true;
  from_thread_ = true;
  buffers_ = &kept.buffers;
}

BorrowedReadingBuffers::~BorrowedReadingBuffers() {
  // Must run on the borrowing thread, whose flag this looks up; a borrower using own_ leaves it
  // set.
  if (from_thread_) ThisThreadsBuffers().lent = false;
}

}  // namespace quillet
