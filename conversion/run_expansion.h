// Turns the data section into the byte sequence the pixel writers read.
//
// A packed data section holds runs: two equal bytes in a row announce a
// run, and the byte after the pair counts further copies of that value
// (0 to 255). The byte after a count always starts afresh: it is never
// compared with the value before the count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet {

// Reads the byte sequence piece by piece, in order.
class SequenceReader {
 public:
  virtual ~SequenceReader() = default;
  virtual void Read(std::span<const std::uint8_t> piece) = 0;
};

// The byte sequence, passed on to its reader in bounded pieces so that a
// page that expands to gigabytes never has to be held in memory.
class ByteSequence {
 public:
  explicit ByteSequence(SequenceReader& reader) : reader_(reader) {}

  void Append(std::uint8_t byte) {
    if (filled_ == buffer_.size()) Flush();
    buffer_[filled_++] = byte;
  }
  void AppendCopies(std::uint8_t byte, std::size_t copies);
  // Hands `bytes` on without copying them, after what is buffered.
  void Append(std::span<const std::uint8_t> bytes);
  void Flush();

 private:
  SequenceReader& reader_;
  std::array<std::uint8_t, 64 * 1024> buffer_;
  std::size_t filled_ = 0;
};

enum class ExpansionState {
  Normal,  // the next byte is compared with the last one
  Count,   // the next byte is a repeat count
  Fresh,   // the next byte starts afresh; the first byte of a section too
};

// Where an expansion stands between two pieces of the data section.
struct RunExpansion {
  ExpansionState state = ExpansionState::Fresh;
  std::uint8_t last = 0;
};

// Appends the expansion of `buffer`, continuing from `expansion`. A pair at
// the very end without its count contributes just the two bytes.
void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence);

// Appends `buffer` unchanged: the data section of an unpacked page.
void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence);

}  // namespace quillet
