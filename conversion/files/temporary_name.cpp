#include "conversion/files/temporary_name.h"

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

}  // namespace quillet
