// The name of a temporary file beside the file it will replace, the same
// on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// Whether a temporary file has a name while it is written. Where the file
// system allows it (Linux's O_TMPFILE) it has none, so nothing is left
// behind whatever ends the process; `Always` names it as a file system
// without such files makes us, so that tests reach that way on any file
// system. Windows always names it.
enum class TemporaryNaming {
  OnlyWhereNeeded,
  Always,
};

// The most bytes of the target's name that a temporary name repeats, so
// that it stays within any file system's limit of 255 bytes.
inline constexpr std::size_t kTemporaryNameStem = 96;

// A hidden name that shows which file it will become:
// "." + the first bytes of `target_name` + "." + `unique` + ".part".
// The target's name is cut on a character boundary, never inside a UTF-8
// character, so that a file system that takes only UTF-8 names takes it.
std::string TemporaryNameFor(std::string_view target_name, std::string_view unique);

// What makes a temporary name unique: the process (`process_id`), the
// moment, a serial number and the attempt.
std::string UniqueTemporaryPart(std::uint64_t process_id, unsigned attempt);

}  // namespace quillet
