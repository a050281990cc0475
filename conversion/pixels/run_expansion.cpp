#include "conversion/pixels/run_expansion.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <bit>

namespace quillet {

namespace {

// The index of the first byte from `from` on that equals the byte before
// it (`last` before the first), or data.size() when none does. Sixteen
// bytes are compared with their neighbours at a time where the processor
// can.
std::size_t FirstRepeat(std::span<const std::uint8_t> data, std::size_t from, std::uint8_t last) {
  if (from == data.size() || data[from] == last) return from;
  std::size_t at = from + 1;
#if defined(__SSE2__) || defined(_M_X64)
  for (; at + 16 <= data.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + at - 1));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, before)));
    if (equal != 0) return at + static_cast<std::size_t>(std::countr_zero(equal));
  }
#endif
  for (; at < data.size(); ++at) {
    if (data[at] == data[at - 1]) return at;
  }
  return data.size();
}

}  // namespace

// Between pairs the bytes are taken as they stand, so each stretch up to
// and including the next pair is appended at once.
void ExpandRuns(std::span<const std::uint8_t> buffer, RunExpansion& expansion, ByteSequence& sequence) {
  ExpansionState state = expansion.state;
  std::uint8_t last = expansion.last;
  std::size_t at = 0;
  while (at < buffer.size()) {
    switch (state) {
      case ExpansionState::Normal: {
        const std::size_t repeat = FirstRepeat(buffer, at, last);
        const std::size_t end = repeat == buffer.size() ? repeat : repeat + 1;
        sequence.Append(buffer.subspan(at, end - at));
        last = buffer[end - 1];
        if (repeat != buffer.size()) state = ExpansionState::Count;
        at = end;
        break;
      }
      case ExpansionState::Count:
        sequence.AppendCopies(last, buffer[at++]);
        state = ExpansionState::Fresh;
        break;
      case ExpansionState::Fresh:
        last = buffer[at++];
        sequence.Append(last);
        state = ExpansionState::Normal;
        break;
    }
  }
  expansion.state = state;
  expansion.last = last;
}

void CopyBytes(std::span<const std::uint8_t> buffer, ByteSequence& sequence) { sequence.Append(buffer); }

}  // namespace quillet
