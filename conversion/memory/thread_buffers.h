// The buffers a conversion reads and writes through: the page's text a
// chunk at a time, the values of a piece, and the bitmap's bytes on their
// way out. They are kept, side by side in one block of large pages
// (large_page_block.h), for the next conversion on any thread: a page
// costs no fresh memory but the first, and that one a single page fault
// rather than one for every 4 KB. A thread borrows its buffers from one
// set while it converts, and gives them back on the same thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillet {

// A set holds one buffer of each kind, and two sinks: a bitmap's pixels
// pass through the writers' sink and then the file's.
enum class ThreadBuffer { PageText, Values, Sink };

// A buffer of the thread's set for as long as this lives. A buffer larger
// than the set's, or one borrowed while other borrowers on the same thread
// hold all of that kind, is memory of its own. Its content is undefined:
// whatever an earlier page left there. Throws std::bad_alloc when there
// is no memory for it.
class BorrowedBuffer {
 public:
  BorrowedBuffer(ThreadBuffer kind, std::size_t bytes);
  ~BorrowedBuffer();
  BorrowedBuffer(const BorrowedBuffer&) = delete;
  BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> own_;
  bool from_thread_ = false;
};

}  // namespace quillet
