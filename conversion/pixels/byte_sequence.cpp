#include "conversion/pixels/byte_sequence.h"

#include <algorithm>
#include <cstring>

namespace quillet {

void ByteSequence::AppendManyCopies(std::uint8_t byte, std::size_t copies) {
  while (copies != 0) {
    if (filled_ == buffer_.size()) Flush();
    std::size_t now = std::min(copies, buffer_.size() - filled_);
    std::memset(buffer_.data() + filled_, byte, now);
    filled_ += now;
    copies -= now;
  }
}

// Short stretches, as run expansion makes them, are gathered so that the
// writer gets few large pieces; a long one, as an unpacked page gives, goes
// on as it is.
void ByteSequence::AppendMany(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kHandedOnAsIs) {
    Flush();
    writer_.Write(bytes);
    return;
  }
  if (bytes.size() > buffer_.size() - filled_) Flush();
  std::memcpy(buffer_.data() + filled_, bytes.data(), bytes.size());
  filled_ += bytes.size();
}

void ByteSequence::Flush() {
  if (filled_ == 0) return;
  writer_.Write(std::span(buffer_.data(), filled_));
  filled_ = 0;
}

}  // namespace quillet
