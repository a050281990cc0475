// The memory where a PNG's picture keeps its first bands of rows as they
// are, and fills the band that is coming.
//
// Each byte of it is written once, as the page's pixels come, so what it
// costs is mostly the system mapping fresh pages in: for a screen's rows,
// in pages of 4 KB, that took longer than reading the whole page. So the
// block asks for large pages where the system has them, and blocks given
// back are kept for the next picture: a batch writes into memory that is
// already there. The block is only reserved at first; the pages the data
// never reaches are never touched, so a header that claims a huge picture
// costs nothing it does not fill.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillet {

class BandMemory {
 public:
  // No memory yet.
  BandMemory() = default;
  // Gives the block back, for the next picture.
  ~BandMemory();
  BandMemory(const BandMemory&) = delete;
  BandMemory& operator=(const BandMemory&) = delete;

  // At least `bytes`, whose content is undefined: a kept block if one is
  // large enough, else a new one. Throws std::bad_alloc
  // when the system has no room for it.
  void Reserve(std::size_t bytes);
  std::uint8_t* data() const { return block_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* block_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quillet
