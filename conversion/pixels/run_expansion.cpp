#include "conversion/pixels/run_expansion.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <bit>

namespace quillet {

namespace {

// Finds the pairs of a piece: the bytes that equal the byte before them,
// 64 at a time where the processor can compare sixteen at once.
class RepeatFinder {
 public:
  explicit RepeatFinder(std::span<const std::uint8_t> data) : data_(data) {}

  // The index of the first byte from `from` on (from >= 1) that equals
  // the byte before it, or data.size() when none does.
  std::size_t Next(std::size_t from) {
    const std::size_t size = data_.size();
    while (from < size) {
      if (from >= block_ + kBlock) {
        if (from + kBlock > size) return NextOneByOne(from);
        block_ = from;
        repeats_ = RepeatsOfBlock(data_.data() + from);
      }
      const std::uint64_t ahead = repeats_ >> (from - block_);
      if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
      from = block_ + kBlock;
    }
    return size;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  // Bit i: block[i] equals block[i - 1].
  static std::uint64_t RepeatsOfBlock(const std::uint8_t* block) {
    std::uint64_t repeats = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part - 1));
      const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, before)));
      repeats |= std::uint64_t{equal} << (16 * part);
    }
#else
    for (std::size_t i = 0; i < kBlock; ++i) repeats |= std::uint64_t{block[i] == block[i - 1]} << i;
#endif
    return repeats;
  }

  std::size_t NextOneByOne(std::size_t from) const {
    for (; from < data_.size(); ++from) {
      if (data_[from] == data_[from - 1]) return from;
    }
    return data_.size();
  }

  std::span<const std::uint8_t> data_;
  // The mask of the 64 bytes from block_ on; asked from byte 1 on, the
  // first question makes one.
  std::size_t block_ = 1 - kBlock;
  std::uint64_t repeats_ = 0;
};

}  // namespace

// Between pairs the bytes are taken as they stand: each stretch from a
// byte that starts afresh up to and including the next pair is appended at
// once, then the pair's copies.
void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence) {
  const std::size_t size = buffer.size();
  std::size_t at = 0;
  // The piece's first bytes may finish what the last piece began.
  if (expansion.state == ExpansionState::Normal && at < size && buffer[at] == expansion.last) {
    sequence.Append(buffer[at++]);
    expansion.state = ExpansionState::Count;
  }
  if (expansion.state == ExpansionState::Count && at < size) {
    sequence.AppendCopies(expansion.last, buffer[at++]);
    expansion.state = ExpansionState::Fresh;
  }
  // From here on buffer[at] is compared with nothing before it.
  RepeatFinder repeats(buffer);
  while (at < size) {
    const std::size_t repeat = repeats.Next(at + 1);
    if (repeat == size) {
      sequence.Append(buffer.subspan(at));
      expansion.state = ExpansionState::Normal;
      expansion.last = buffer[size - 1];
      return;
    }
    sequence.Append(buffer.subspan(at, repeat + 1 - at));
    expansion.last = buffer[repeat];
    if (repeat + 1 == size) {
      expansion.state = ExpansionState::Count;
      return;
    }
    sequence.AppendCopies(buffer[repeat], buffer[repeat + 1]);
    expansion.state = ExpansionState::Fresh;
    at = repeat + 2;
  }
}

void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence) { sequence.Append(buffer); }

}  // namespace quillet
