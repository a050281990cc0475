// The byte sequence: the data section after expansion, as the pixel
// writers take it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Runs and the stretches between them are mostly a few bytes long: those
  // are taken here, inline, without a call to the library.
  void AppendCopies(std::uint8_t byte, std::size_t copies) {
    if (copies > kShort || buffer_.size() - filled_ < kShort) {
      AppendManyCopies(byte, copies);
      return;
    }
    // A fixed size becomes one store; the bytes beyond the copies are
    // scratch, overwritten by what comes next.
    std::memset(buffer_.data() + filled_, byte, kShort);
    filled_ += copies;
  }
  // Hands `bytes` on after what is buffered; without copying them from
  // kHandedOnAsIs bytes on.
  void Append(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kShort || buffer_.size() - filled_ < kShort) {
      AppendMany(bytes);
      return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer_[filled_ + i] = bytes[i];
    filled_ += bytes.size();
  }
  void Flush();

 private:
  static constexpr std::size_t kShort = 16;
  static constexpr std::size_t kHandedOnAsIs = 4096;

  void AppendManyCopies(std::uint8_t byte, std::size_t copies);
  void AppendMany(std::span<const std::uint8_t> bytes);

  SequenceWriter& writer_;
  std::array<std::uint8_t, 64 * 1024> buffer_;
  std::size_t filled_ = 0;
};

}  // namespace quillet
