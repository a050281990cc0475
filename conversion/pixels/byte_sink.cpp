#include "conversion/pixels/byte_sink.h"

#include <algorithm>

namespace quillet {

ByteSink::ByteSink(ByteOutput& output, std::size_t buffer_size)
    : output_(output),
      buffer_(new std::uint8_t[std::max<std::size_t>(buffer_size, 16)]),
      next_(buffer_.get()),
      end_(buffer_.get() + std::max<std::size_t>(buffer_size, 16)) {}

void ByteSink::Drain() {
  std::span<const std::uint8_t> pending(buffer_.get(), static_cast<std::size_t>(next_ - buffer_.get()));
  if (!failed_ && !pending.empty() && !output_.Store(pending)) failed_ = true;
  next_ = buffer_.get();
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
