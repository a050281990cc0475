// Deflate that looks for one thing only: runs of the byte just before.
// Filtered rows are mostly that, runs of one difference, and finding them
// is all that makes them smaller; a search for longer repeats further back
// costs several times the time and saves little. Each block gets its own
// codes, built from what it holds.
//
// Bytes are taken in pieces of any size; a run goes on across them. The
// raw deflate data comes out into a buffer that the caller empties as it
// likes (idat_stream.h puts the zlib frame around it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillet {

class RunDeflater {
 public:
  // A run among a block's symbols: 3 to 258 repeats of the byte before, as
  // 256 + length - 3, after so many of the block's literals.
  struct Run {
    std::uint32_t after_literals;
    std::uint16_t symbol;
  };

  // How literals are scanned for the start of a run: 32 bytes at a time
  // where the processor has AVX2, or 8 at a time on any. Both give the same
  // bytes; tests compare them.
  enum class Scan : std::uint8_t { Widest, ByEight };

  // Throws std::bad_alloc when the memory for a block's symbols is
  // missing.
  explicit RunDeflater(Scan scan = Scan::Widest);

  // Takes the next bytes. Whole blocks go to output() as they fill.
  void Put(std::span<const std::uint8_t> bytes);
  // Ends the data: the last block, marked last, goes to output(), padded
  // to a whole byte.
  void Finish();

  // The deflate data so far, whole bytes only; the caller takes what it
  // wants and erases it.
  std::vector<std::uint8_t>& output() { return output_; }

 private:
  std::size_t Literals(const std::uint8_t* data, std::size_t size, std::size_t at);
  void EndRun();
  void Symbol(std::uint16_t symbol, std::size_t counted_as);
  void WriteBlock(bool last);
  void WriteCodeLengths(std::span<const std::uint8_t> lengths);
  void Bits(std::uint64_t bits, unsigned count);

  // A block's symbols: its literal bytes, in order, and its runs. Kept
  // apart, the literals are copied eight at a time and their codes written
  // three at a time.
  std::unique_ptr<std::uint8_t[]> literals_;
  std::size_t literal_count_ = 0;
  std::unique_ptr<Run[]> runs_;
  std::size_t run_count_ = 0;
  std::array<std::uint32_t, 286> counts_{};
  // The literals that Literals copies, counted apart: the i-th of every
  // four in table i % 4. In one table, a count would wait on the store of
  // the one before whenever a byte repeats, as differences often do.
  std::array<std::array<std::uint32_t, 256>, 4> literal_counts_{};
  bool by32_;
  bool any_byte_ = false;
  std::uint8_t last_byte_ = 0;
  std::size_t repeats_ = 0;  // of last_byte_, not yet among the symbols

  std::vector<std::uint8_t> output_;
  // A block's bits go into block_ whole 32-bit words at a time; those of
  // the last word wait in bit_buffer_.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t block_bytes_ = 0;
  std::uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;
};

}  // namespace quillet
