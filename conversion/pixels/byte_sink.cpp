#include "conversion/pixels/byte_sink.h"

#include <algorithm>

namespace quillet {

ByteSink::ByteSink(ByteOutput& output, std::size_t buffer_size)
    : output_(output),
      stored_(0),
      buffer_(ThreadBuffer::Sink, std::max(buffer_size, kMostAtLeast)),
      next_(buffer_.data()),
      end_(buffer_.data() + buffer_.size()) {}

ByteSink::ByteSink(ByteOutput& output, DrainPoints points)
    : output_(output),
      every_(std::max(points.every, kBeyondPoint)),
      stored_(points.ahead),
      buffer_(ThreadBuffer::Sink, every_ + kBeyondPoint),
      next_(buffer_.data()) {
  SetEnd();
}

void ByteSink::SetEnd() {
  if (every_ == 0) {
    end_ = buffer_.data() + buffer_.size();
    return;
  }
  point_ = buffer_.data() + (every_ - stored_ % every_);
  end_ = point_ + kBeyondPoint;
}

// A sink with drain points sends the bytes up to the point it has passed
// and keeps the few beyond it; only a flush sends fewer.
void ByteSink::Drain() {
  std::uint8_t* const until = every_ != 0 && next_ > point_ ? point_ : next_;
  std::span<const std::uint8_t> pending(buffer_.data(), static_cast<std::size_t>(until - buffer_.data()));
  if (!failed_ && !pending.empty() && !output_.Store(pending)) failed_ = true;
  stored_ += pending.size();
  next_ = std::copy(until, next_, buffer_.data());
  SetEnd();
}

void ByteSink::Put(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (next_ == end_) Drain();
    std::size_t room = std::min(bytes.size(), static_cast<std::size_t>(end_ - next_));
    std::memcpy(next_, bytes.data(), room);
    next_ += room;
    bytes = bytes.subspan(room);
  }
}

// A sink past its drain point sends up to the point first, then the rest.
bool ByteSink::Flush() {
  Drain();
  if (next_ != buffer_.data()) Drain();
  return !failed_;
}

}  // namespace quillet
