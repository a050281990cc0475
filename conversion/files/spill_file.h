// Rows of a PNG's picture that memory should not hold, kept in a temporary
// file beside the PNG until they are encoded. The file has no name, or
// loses it as soon as it is open, so it leaves nothing behind; it is
// made only when the first bytes are spilled. The platform's own file
// calls live in spill_file_posix.cpp and spill_file_win32.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillet {

class SpillFile {
 public:
  // A file in the folder of `beside`, the path of the PNG.
  explicit SpillFile(std::string beside) : beside_(std::move(beside)) {}
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Appends `bytes` and says where they start. False when the file cannot
  // be made or written.
  bool Append(std::span<const std::uint8_t> bytes, std::uint64_t& offset);
  // Reads back exactly `into.size()` bytes from `offset`.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);

 private:
  bool Open();

  std::string beside_;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace quillet
