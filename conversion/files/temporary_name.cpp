#include "conversion/files/temporary_name.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace quillet {

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
bool IsLeadByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0xC0; }

// At most `most` bytes of `text`: when the cut would split a character,
// it moves back to where that character starts. Bytes that are no UTF-8
// are cut anywhere.
std::string_view CutOnCharacter(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t start = most;
  // A UTF-8 character has at most three continuation bytes.
  for (int back = 0; back < 3 && start > 0 && IsContinuationByte(text[start]); ++back) --start;
  return text.substr(0, IsContinuationByte(text[most]) && IsLeadByte(text[start]) ? start : most);
}

}  // namespace

std::string TemporaryNameFor(std::string_view target_name, std::string_view unique) {
  std::string name = ".";
  name += CutOnCharacter(target_name, kTemporaryNameStem);
  name += '.';
  name += unique;
  name += ".part";
  return name;
}

std::string UniqueTemporaryPart(std::uint64_t process_id, unsigned attempt) {
  static std::atomic<unsigned> serial{0};
  const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char unique[80];
  std::snprintf(unique, sizeof unique, "%llx-%llx-%x-%x", static_cast<unsigned long long>(process_id), stamp,
                serial.fetch_add(1), attempt);
  return unique;
}

}  // namespace quillet
