#include "conversion/pixels/byte_sink.h"

#include <algorithm>

namespace quillet {

ByteSink::ByteSink(ByteOutput& output, std::size_t buffer_size)
    : output_(output),
      buffer_(ThreadBuffer::Sink, std::max<std::size_t>(buffer_size, 16)),
      next_(buffer_.data()),
      end_(buffer_.data() + buffer_.size()) {}

void ByteSink::Drain() {
  std::span<const std::uint8_t> pending(buffer_.data(), static_cast<std::size_t>(next_ - buffer_.data()));
  if (!failed_ && !pending.empty() && !output_.Store(pending)) failed_ = true;
  next_ = buffer_.data();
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

bool ByteSink::Flush() {
  Drain();
  return !failed_;
}

}  // namespace quillet
