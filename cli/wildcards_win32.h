// On Windows a program expands wildcards itself: cmd.exe hands
// "quillet-convert *.html" over as it was typed.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// The arguments with every file argument whose last component holds "*"
// or "?" replaced by the names it matches, folder part kept, in the order
// the system lists them. Options (arguments before "--" that start with
// "-") and a pattern that matches nothing stay as they are, so that the
// report names what was given.
std::vector<std::wstring> ExpandWildcards(const std::vector<std::wstring>& arguments);

}  // namespace quillet
