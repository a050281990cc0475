// The chroma an even row of a Chroma420 page stores for the odd row after
// it, by column pair.
//
// A row may be as wide as 2^32 - 1 pixels where the bitmap is unpadded, so
// what an even row stores is bounded in memory: beyond kHeldChromaRuns runs
// they go to a spill, a file beside the output, and the odd row reads them
// back in order.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "conversion/pixels/chroma_pair.h"
#include "conversion/pixels/spill.h"

namespace quillet {

// Runs held in memory at once: 8 MB of them, and as many again while an
// odd row reads spilled ones back, with 3 MB to pass them through. A row a standard bitmap or a PNG may
// show (a million pixels) has fewer column pairs, so only an unpadded
// bitmap ever spills.
inline constexpr std::size_t kHeldChromaRuns = std::size_t{1} << 19;

// Rows of up to this many column pairs (16,384 pixels, wider than any
// screen) keep every pair's chroma in arrays indexed by pair, 12 bytes a
// pair, which vector registers write and read sixteen pairs at a time.
inline constexpr std::uint32_t kPairsKeptOneByOne = 8192;

// Kept one by one for rows as wide as screens, for wider rows as runs of
// equal values; either way its size follows what the page's data holds
// rather than what its width claims.
class ChromaStore {
 public:
  // Without a spill, memory holds every run. Rows of up to `pairs_one_by_one`
  // pairs keep them one by one.
  explicit ChromaStore(Spill* spill = nullptr, std::size_t held_runs = kHeldChromaRuns,
                       std::uint32_t pairs_one_by_one = kPairsKeptOneByOne)
      : spill_(spill), held_runs_(held_runs), pairs_one_by_one_(pairs_one_by_one) {}

  // For rows `width` pixels wide: before the first row, and again only
  // where the width changes.
  void SizeFor(std::uint32_t width);

  bool kept_one_by_one() const { return one_by_one_; }
  // Where a row is kept one by one, room for the words of its pairs up to
  // `pairs` - 1: the store grows with what even rows store, never beyond
  // the row, so that its size too follows the page's data.
  void Reach(std::uint32_t pairs) {
    if (one_by_one_ && pairs > chroma_.size()) Grow(pairs);
  }
  // The pairs that have words: every pair an even row reached.
  std::uint32_t reached() const { return static_cast<std::uint32_t>(chroma_.size()); }
  // The words of each pair of a row kept one by one, at the pair's index:
  // U, V and by_formula in bytes 0 to 2 of `chroma`, and the pair's
  // offsets; until the store grows again. Null words for rows kept as
  // runs.
  struct PairWords {
    std::uint32_t* chroma;
    std::uint32_t* raise;
    std::uint32_t* lower;
  };
  PairWords one_by_one() { return {chroma_.data(), raise_.data(), lower_.data()}; }

  // For the next even row.
  void Clear();
  // Pairs arrive in increasing order along an even row.
  void Store(std::uint32_t index, const ChromaPair& pair) {
    if (one_by_one_) {
      if (index >= chroma_.size()) Grow(index + 1);
      chroma_[index] = ChromaWord(pair);
      raise_[index] = pair.raise;
      lower_[index] = pair.lower;
      return;
    }
    if (!runs_.empty() && runs_.back().pair == pair) return;
    if (runs_.size() == held_runs_ && spill_ != nullptr) SpillHeldRuns();
    runs_.push_back({index, pair});
  }
  // Back to the row start: an odd row asks for pairs in increasing order.
  void Rewind();
  // The pair at `index`, zero chroma for one the even row never reached;
  // in `run_end` the first index that may hold another pair.
  const ChromaPair& Load(std::uint32_t index, std::uint64_t& run_end) {
    if (one_by_one_) return LoadOne(index, run_end);
    while (index >= next_run_start_) {
      Advance();
      next_run_start_ = NextRunStart();
    }
    run_end = next_run_start_;
    return cursor_ < current_.size() ? current_[cursor_].pair : Unstored();
  }

  // A run of pairs from `first_index` on, until the next run's first.
  struct Run {
    std::uint32_t first_index;
    ChromaPair pair;
  };
  // Whether `more` runs fit in memory before the held ones spill.
  bool Holds(std::size_t more) const { return spill_ == nullptr || runs_.size() + more <= held_runs_; }
  // As Store, where Holds(1), for a pair that differs from the pair before
  // it in its row, or is the row's first.
  void StoreStart(const Run& run) { runs_.push_back(run); }
  // As StoreStart, where Holds(runs.size()), for pairs that each start a run.
  void StoreStarts(std::span<const Run> runs) {
    // Doubled as one run at a time doubles it, so that memory holds no
    // more than kHeldChromaRuns runs' worth when they spill.
    if (runs_.capacity() - runs_.size() < runs.size()) {
      runs_.reserve(std::max(2 * runs_.capacity(), runs_.size() + runs.size()));
    }
    runs_.insert(runs_.end(), runs.begin(), runs.end());
  }
  // For an odd row that lays out eight pairs at once, after Load(index):
  // the runs of pairs index to index + 7 where each starts a run of its
  // own and memory holds all eight, else null.
  const Run* EightRunsAt(std::uint32_t index) const {
    if (cursor_ + 8 > current_.size() || current_[cursor_].first_index != index ||
        current_[cursor_ + 7].first_index != index + 7) {
      return nullptr;
    }
    return &current_[cursor_];
  }
  // After EightRunsAt: Load goes on from the last of the eight.
  void PassEightRuns() {
    cursor_ += 7;
    next_run_start_ = NextRunStart();
  }

  // Whether the spill failed to keep or give back runs: the odd row then
  // lacks its chroma, and the conversion has failed.
  bool failed() const { return failed_; }

 private:
  static_assert(sizeof(Run) == 16, "kHeldChromaRuns counts on runs of 16 bytes");
  // Runs spilled in one piece.
  struct Block {
    std::uint64_t offset;
    std::uint32_t first_index;
    std::size_t runs;
  };
  static constexpr std::uint64_t kNoRun = std::uint64_t{1} << 32;
  // Zero chroma, for a pair no even row reached; worked out when first
  // asked for, not as the program starts.
  static const ChromaPair& Unstored() {
    static const ChromaPair unstored = ChromaPair::Of(0, 0);
    return unstored;
  }

  void SpillHeldRuns();
  void Grow(std::uint32_t pairs);
  static_assert(offsetof(ChromaPair, u) == 0 &&
                offsetof(ChromaPair, v) == 1 && offsetof(ChromaPair, by_formula) == 2 &&
                offsetof(ChromaPair, raise) == 4 && offsetof(ChromaPair, lower) == 8 && sizeof(bool) == 1);
  static std::uint32_t ChromaWord(const ChromaPair& pair) {
    return pair.u | pair.v << 8 | std::uint32_t{pair.by_formula} << 16;
  }
  const ChromaPair& LoadOne(std::uint32_t index, std::uint64_t& run_end) {
    if (index >= chroma_.size()) {
      run_end = kNoRun;
      return Unstored();
    }
    run_end = index + std::uint64_t{1};
    // In two whole stores, the shape in which a caller copies the pair:
    // a copy that read bytes stored one by one would wait for them.
    // ChromaWord lays out U, V and by_formula as the pair's first bytes.
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t front = chroma_[index] | std::uint64_t{raise_[index]} << 32;
      std::memcpy(static_cast<void*>(&loaded_), &front, sizeof front);
      std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<void*>(&loaded_)) + sizeof front, &lower_[index], sizeof lower_[index]);
    } else {
      const std::uint32_t chroma = chroma_[index];
      loaded_.u = static_cast<std::uint8_t>(chroma);
      loaded_.v = static_cast<std::uint8_t>(chroma >> 8);
      loaded_.by_formula = (chroma >> 16) != 0;
      loaded_.raise = raise_[index];
      loaded_.lower = lower_[index];
    }
    return loaded_;
  }
  // The first index of the run after the cursor, in this block or the next.
  std::uint64_t NextRunStart() const {
    if (cursor_ + 1 < current_.size()) return current_[cursor_ + 1].first_index;
    if (block_ < blocks_.size()) {
      return block_ + 1 < blocks_.size() ? blocks_[block_ + 1].first_index
                                         : (runs_.empty() ? kNoRun : runs_.front().first_index);
    }
    return kNoRun;
  }
  void Advance() {
    if (cursor_ + 1 < current_.size()) {
      ++cursor_;
    } else {
      EnterBlock(block_ + 1);
    }
  }
  // Makes the cursor the first run of spilled block `block`, or of the
  // runs held in memory after the last one.
  void EnterBlock(std::size_t block);

  Spill* const spill_;
  const std::size_t held_runs_;
  const std::uint32_t pairs_one_by_one_;
  std::uint32_t width_ = 0;
  std::uint32_t row_pairs_ = 0;
  bool one_by_one_ = false;
  // A row's pairs one by one, as far as even rows reached.
  std::vector<std::uint32_t> chroma_;
  std::vector<std::uint32_t> raise_;
  std::vector<std::uint32_t> lower_;
  ChromaPair loaded_;  // the pair LoadOne gave
  std::vector<Run> runs_;  // the runs after the last spilled block
  std::vector<Block> blocks_;
  std::vector<Run> read_back_;  // one spilled block, while an odd row needs it
  std::vector<std::uint8_t> spilled_;  // one block's runs as the spill holds them
  // Where an odd row stands: run `cursor_` of `current_`, which is spilled
  // block `block_` or, past the last one, the runs held in memory.
  std::span<const Run> current_;
  std::size_t block_ = 0;
  std::size_t cursor_ = 0;
  std::uint64_t next_run_start_ = kNoRun;  // NextRunStart(), kept
  bool failed_ = false;
};

}  // namespace quillet
