// Buffered output of the bitmap's bytes. Failures are sticky, like a
// stream's error flag: after the first failed write nothing more is sent,
// and the caller asks failed() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "conversion/memory/thread_buffers.h"

namespace quillet {

// Where a sink's full buffers go: a file, or memory in tests.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Returns false when the bytes could not all be stored.
  virtual bool Store(std::span<const std::uint8_t> bytes) = 0;
};

// An output whose stored bytes can still be changed: a file whose header
// is known only once its last byte is stored.
class RewritableOutput : public ByteOutput {
 public:
  // Puts `bytes` in place of the stored bytes from `offset` on, which must
  // all have been stored before; later bytes are still stored at the end.
  // Returns false when the bytes could not all be put in place.
  virtual bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
};

// Where a sink's drains fall in its output: each full drain ends where
// the output has taken a whole multiple of `every` bytes, counting the
// `ahead` bytes it took before the sink's first.
struct DrainPoints {
  std::uint64_t ahead = 0;
  std::size_t every;
};

// The buffer is the thread's (thread_buffers.h) when no other sink on the
// thread holds it.
class ByteSink {
 public:
  // Drains whenever the buffer is full.
  explicit ByteSink(ByteOutput& output, std::size_t buffer_size = 64 * 1024);
  // Drains exactly at `points`: a file written at offsets that are whole
  // multiples of 64 KB is cached in large pieces of memory, where writes
  // that fall anywhere cost the system many small ones.
  ByteSink(ByteOutput& output, DrainPoints points);

  void Put(std::uint8_t byte) {
    if (next_ == end_) Drain();
    *next_++ = byte;
  }
  void PutPixel(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    if (end_ - next_ < 3) Drain();
    next_[0] = first;
    next_[1] = second;
    next_[2] = third;
    next_ += 3;
  }
  void PutGrey(std::uint8_t level) { PutPixel(level, level, level); }
  void Put(std::span<const std::uint8_t> bytes);

  // For writers that make many bytes at a time: the free part of the
  // buffer, drained first when it holds fewer than `at_least` bytes (at
  // most kMostAtLeast). Advance() then takes the bytes written at its
  // start.
  std::span<std::uint8_t> Room(std::size_t at_least) {
    if (static_cast<std::size_t>(end_ - next_) < at_least) Drain();
    return {next_, end_};
  }
  void Advance(std::size_t written) { next_ += written; }

  // Sends what is buffered; returns false if any write so far failed.
  bool Flush();
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kMostAtLeast = 16;
  // A sink with drain points takes bytes this far beyond the next one, so
  // that writers always pass it before the buffer counts as full; the
  // bytes beyond it then start the buffer again.
  static constexpr std::size_t kBeyondPoint = 64;
  static_assert(kBeyondPoint >= kMostAtLeast, "a writer's Room must pass the point before the buffer counts as full");

  void Drain();
  void SetEnd();

  ByteOutput& output_;
  std::size_t every_ = 0;    // 0: no drain points, the buffer drains whole
  std::uint64_t stored_;     // bytes the output holds, `ahead` included
  BorrowedBuffer buffer_;
  std::uint8_t* next_;
  std::uint8_t* point_ = nullptr;  // the next drain point in the buffer
  std::uint8_t* end_;
  bool failed_ = false;
};

}  // namespace quillet
