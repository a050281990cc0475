// Grey pixels by table: every byte of the sequence stands for one, two or
// four grey pixels, and a table gives the bytes of those pixels at once, so
// that a writer stores them in one go instead of byte by byte. Where the
// processor shuffles bytes, sixteen bytes of the sequence at a time take
// no table at all (grey_shuffles.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "conversion/pixels/byte_sink.h"
#include "conversion/pixels/grey_shuffles.h"

namespace quillet {

// The pixels of the fields of each byte value, three equal bytes each,
// highest field first; an entry is `kStored` bytes, padded with zeros.
template <unsigned kFieldBits, std::size_t kStored>
struct GreyPixels {
  static constexpr unsigned kPixels = 8 / kFieldBits;
  static constexpr std::size_t kBytes = 3 * kPixels;

  static constexpr std::array<std::array<std::uint8_t, kStored>, 256> kTable = [] {
    std::array<std::array<std::uint8_t, kStored>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (unsigned field = 0; field < kPixels; ++field) {
        const unsigned shift = 8 - kFieldBits * (field + 1);
        // A field f becomes the level f x 2^(8 - bits): the low bits are 0.
        const auto level = static_cast<std::uint8_t>(((byte >> shift) & ((1u << kFieldBits) - 1)) << (8 - kFieldBits));
        for (unsigned copy = 0; copy < 3; ++copy) table[byte][3 * field + copy] = level;
      }
    }
    return table;
  }();

  // Writes the pixels of the first `count` bytes of `bytes` at `to`, which
  // has room for the kStored bytes of the last entry.
  static void Store(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
    static const bool shuffles = ProcessorShufflesGreyPixels();
    const std::size_t shuffled = shuffles ? count - count % kShuffledGreyBytes : 0;
    ShuffledGreyPixels<kFieldBits>(bytes, shuffled, to);
    StoreByTable(bytes + shuffled, count - shuffled, to + shuffled * kBytes);
  }
  // The same a byte at a time, each byte's pixels from the table.
  static void StoreByTable(const std::uint8_t* bytes, std::size_t count, std::uint8_t* to) {
    for (std::size_t i = 0; i < count; ++i, to += kBytes) std::memcpy(to, kTable[bytes[i]].data(), kStored);
  }
};

using Grey8Pixels = GreyPixels<8, 4>;
using Grey4Pixels = GreyPixels<4, 8>;
using Grey2Pixels = GreyPixels<2, 16>;

// How many whole bytes of input a writer can turn into pixels at once in
// `room`: each takes `bytes_each` bytes and the last store `stored` bytes.
inline std::size_t BytesThatFit(std::span<std::uint8_t> room, std::size_t bytes_each, std::size_t stored) {
  return room.size() < stored ? 0 : (room.size() - stored) / bytes_each + 1;
}

// Writes every byte of `sequence` as its kPixels grey pixels.
template <typename Pixels>
void WriteAllGreyPixels(std::span<const std::uint8_t> sequence, ByteSink& out) {
  while (!sequence.empty()) {
    const std::span<std::uint8_t> room = out.Room(sizeof(Pixels::kTable[0]));
    const std::size_t count = std::min(sequence.size(), BytesThatFit(room, Pixels::kBytes, sizeof(Pixels::kTable[0])));
    Pixels::Store(sequence.data(), count, room.data());
    out.Advance(count * Pixels::kBytes);
    sequence = sequence.subspan(count);
  }
}

}  // namespace quillet
