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

// The buffer is the thread's (thread_buffers.h) when no other sink on the
// thread holds it.
class ByteSink {
 public:
  explicit ByteSink(ByteOutput& output, std::size_t buffer_size = 64 * 1024);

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
  // most 16). Advance() then takes the bytes written at its start.
  std::span<std::uint8_t> Room(std::size_t at_least) {
    if (static_cast<std::size_t>(end_ - next_) < at_least) Drain();
    return {next_, end_};
  }
  void Advance(std::size_t written) { next_ += written; }

  // Sends what is buffered; returns false if any write so far failed.
  bool Flush();
  bool failed() const { return failed_; }

 private:
  void Drain();

  ByteOutput& output_;
  BorrowedBuffer buffer_;
  std::uint8_t* next_;
  std::uint8_t* end_;
  bool failed_ = false;
};

}  // namespace quillet
