// The name of a temporary file beside the file it will replace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// The most bytes of the target's name that a temporary name repeats, so
// that it stays within any file system's limit of 255 bytes.
inline constexpr std::size_t kTemporaryNameStem = 96;

// A hidden name that shows which file it will become:
// "." + the first bytes of `target_name` + "." + `unique` + ".part".
// The target's name is cut on a character boundary, never inside a UTF-8
// character, so that a file system that takes only UTF-8 names takes it.
std::string TemporaryNameFor(std::string_view target_name, std::string_view unique);

}  // namespace quillet
