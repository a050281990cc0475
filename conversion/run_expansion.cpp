#include "conversion/run_expansion.h"

#include <algorithm>
#include <cstring>

namespace quillet {

void ByteSequence::AppendCopies(std::uint8_t byte, std::size_t copies) {
  while (copies != 0) {
    if (filled_ == buffer_.size()) Flush();
    std::size_t now = std::min(copies, buffer_.size() - filled_);
    std::memset(buffer_.data() + filled_, byte, now);
    filled_ += now;
    copies -= now;
  }
}

void ByteSequence::Append(std::span<const std::uint8_t> bytes) {
  Flush();
  if (!bytes.empty()) reader_.Read(bytes);
}

void ByteSequence::Flush() {
  if (filled_ == 0) return;
  reader_.Read(std::span(buffer_.data(), filled_));
  filled_ = 0;
}

void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence) {
  ExpansionState state = expansion.state;
  std::uint8_t last = expansion.last;
  for (std::uint8_t byte : buffer) {
    switch (state) {
      case ExpansionState::Normal:
        sequence.Append(byte);
        if (byte == last) {
          state = ExpansionState::Count;
        } else {
          last = byte;
        }
        break;
      case ExpansionState::Count:
        sequence.AppendCopies(last, byte);
        state = ExpansionState::Fresh;
        break;
      case ExpansionState::Fresh:
        sequence.Append(byte);
        last = byte;
        state = ExpansionState::Normal;
        break;
    }
  }
  expansion.state = state;
  expansion.last = last;
}

void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence) { sequence.Append(buffer); }

}  // namespace quillet
