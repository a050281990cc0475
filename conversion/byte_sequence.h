// The byte sequence: the data section after expansion, as the pixel
// writers take it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet {

// Takes the byte sequence piece by piece, in order: a pixel writer.
class SequenceWriter {
 public:
  virtual ~SequenceWriter() = default;
  virtual void Write(std::span<const std::uint8_t> piece) = 0;
};

// The byte sequence, passed on to its writer in bounded pieces so that a
// page that expands to gigabytes never has to be held in memory.
class ByteSequence {
 public:
  explicit ByteSequence(SequenceWriter& writer) : writer_(writer) {}

  void Append(std::uint8_t byte) {
    if (filled_ == buffer_.size()) Flush();
    buffer_[filled_++] = byte;
  }
  void AppendCopies(std::uint8_t byte, std::size_t copies);
  // Hands `bytes` on after what is buffered; without copying them from
  // kHandedOnAsIs bytes on.
  void Append(std::span<const std::uint8_t> bytes);
  void Flush();

 private:
  static constexpr std::size_t kHandedOnAsIs = 4096;

  SequenceWriter& writer_;
  std::array<std::uint8_t, 64 * 1024> buffer_;
  std::size_t filled_ = 0;
};

}  // namespace quillet
