#include "conversion/pixels/chroma_store.h"

#include <algorithm>

namespace quillet {

namespace {

// A spilled run: its first index, least significant byte first, then U
// and V. The rest of a pair is worked out again when it is read back.
constexpr std::size_t kSpilledRunBytes = 6;

}  // namespace

void ChromaStore::SizeFor(std::uint32_t width) {
  if (width == width_) return;
  width_ = width;
  row_pairs_ = width / 2 + width % 2;
  one_by_one_ = row_pairs_ != 0 && row_pairs_ <= pairs_one_by_one_;
  chroma_.clear();
  raise_.clear();
  lower_.clear();
}

void ChromaStore::Grow(std::uint32_t pairs) {
  // Doubling, as one pair at a time stores them, up to the row's pairs;
  // never short of what is asked, so that no store can land beyond.
  const auto size = static_cast<std::uint32_t>(chroma_.size());
  const std::uint32_t grown = std::max(pairs, std::min(row_pairs_, std::max(2 * size, 64u)));
  // An odd row reads zero chroma where no even row stored any.
  chroma_.resize(grown, ChromaWord(Unstored()));
  raise_.resize(grown, Unstored().raise);
  lower_.resize(grown, Unstored().lower);
}

void ChromaStore::Clear() {
  runs_.clear();
  blocks_.clear();
  current_ = {};
  block_ = 0;
  cursor_ = 0;
  next_run_start_ = kNoRun;
}

void ChromaStore::Rewind() {
  EnterBlock(0);
  next_run_start_ = NextRunStart();
}

void ChromaStore::SpillHeldRuns() {
  spilled_.resize(runs_.size() * kSpilledRunBytes);
  std::uint8_t* to = spilled_.data();
  for (const Run& run : runs_) {
    for (int byte = 0; byte < 4; ++byte) *to++ = static_cast<std::uint8_t>(run.first_index >> (8 * byte));
    *to++ = run.pair.u;
    *to++ = run.pair.v;
  }
  std::uint64_t offset = 0;
  if (!failed_ && spill_->Append(spilled_, offset)) {
    blocks_.push_back({offset, runs_.front().first_index, runs_.size()});
  } else {
    failed_ = true;
  }
  runs_.clear();
}

void ChromaStore::EnterBlock(std::size_t block) {
  block_ = block;
  cursor_ = 0;
  if (block >= blocks_.size()) {
    current_ = runs_;
    return;
  }
  read_back_.clear();
  spilled_.resize(blocks_[block].runs * kSpilledRunBytes);
  if (failed_ || !spill_->ReadAt(blocks_[block].offset, spilled_)) {
    // The block's runs are lost: its pixels take no chroma, and the
    // conversion reports the failure.
    failed_ = true;
    current_ = {};
    return;
  }
  for (const std::uint8_t* from = spilled_.data(); from != spilled_.data() + spilled_.size(); from += kSpilledRunBytes) {
    const std::uint32_t first_index = from[0] | (std::uint32_t{from[1]} << 8) | (std::uint32_t{from[2]} << 16) |
                                      (std::uint32_t{from[3]} << 24);
    read_back_.push_back({first_index, ChromaPair::Of(from[4], from[5])});
  }
  current_ = read_back_;
}

}  // namespace quillet
