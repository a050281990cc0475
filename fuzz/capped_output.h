// The bitmap's bytes, kept in memory up to a cap. A page of a few kilobytes
// can legally expand to megabytes; the fuzzer should spend its time on new
// pages, not on writing long runs of pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/pixels/byte_sink.h"

namespace quillet::fuzz {

class CappedOutput : public RewritableOutput {
 public:
  explicit CappedOutput(std::size_t cap) : cap_(cap) {}

  // Refuses, like a full disk, whatever would take the bytes past the cap.
  bool Store(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() > cap_ - bytes_.size()) {
      overflowed_ = true;
      return false;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }

  // Like a file's: only bytes stored before can be rewritten.
  bool Rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return false;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }

  // Empty again, for the next page; the memory stays.
  void Clear() {
    bytes_.clear();
    overflowed_ = false;
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  bool overflowed() const { return overflowed_; }

 private:
  std::size_t cap_;
  std::vector<std::uint8_t> bytes_;
  bool overflowed_ = false;
};

}  // namespace quillet::fuzz
