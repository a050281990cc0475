/*
 * Writes and checks files made of a head and a repeated unit, one block of whole units at a time.
 * Writer and checker size their blocks by the same rule and take only what is left in the last
 * round. A unit must not be empty, because its size is a divisor.
 */
#include "tests/hostile/large_files.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace quillet::testing {

namespace {

constexpr std::size_t kBlock = 1 << 20;

// As many whole units as fit in a block, at least one.
std::uint64_t UnitsPerBlock(std::size_t unit_size) { return std::max<std::size_t>(1, kBlock / unit_size); }

}  // namespace

void WriteRepeated(const std::string& path, const std::string& head, const std::string& unit, std::uint64_t repeats) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(head.data(), static_cast<std::streamsize>(head.size()));
  std::string block;
  for (std::uint64_t i = 0; i < UnitsPerBlock(unit.size()); ++i) block += unit;
  for (std::uint64_t left = repeats; left != 0;) {
    // With 4-byte units a block holds 262,144 of them, so 300,000 repeats take two rounds:
    // 262,144, then 37,856.
    const std::uint64_t now = std::min(left, UnitsPerBlock(unit.size()));
    file.write(block.data(), static_cast<std::streamsize>(now * unit.size()));
    left -= now;
  }
}

bool IsRepeated(const std::string& path, const Bytes& head, const Bytes& unit, std::uint64_t repeats) {
  std::ifstream file(path, std::ios::binary);
  Bytes got(head.size());
  file.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
  if (!file || got != head) return false;
  Bytes block;
  for (std::uint64_t i = 0; i < UnitsPerBlock(unit.size()); ++i) block.insert(block.end(), unit.begin(), unit.end());
  for (std::uint64_t left = repeats; left != 0;) {
    const std::uint64_t now = std::min(left, UnitsPerBlock(unit.size()));
    got.resize(now * unit.size());
    file.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
    // A file that ends early sets the stream's fail state, so it counts as different.
    if (!file || !std::equal(got.begin(), got.end(), block.begin())) return false;
    left -= now;
  }
  // Bytes after the last repeat also make the file different.
  return file.peek() == std::ifstream::traits_type::eof();
}

}  // namespace quillet::testing
