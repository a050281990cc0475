/*
 * Expands run-length coded bytes, where a byte equal to the one before is followed by a count of
 * further copies: 5 5 3 7 gives five 5s, then 7. State and last byte persist in expansion, so
 * buffers may split anywhere.
 */
#include "conversion/run_expansion.h"

namespace quillet {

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
        // The next byte is not compared with last, so even an equal one starts afresh.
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
