// The window's own entries at the end of its system menu: the PNG check
// entry and the About entry, each after a separator.
#pragma once

#include <windows.h>

#include <string_view>

namespace quillet {

// Appends a separator and the entry `text` with `command` to `menu`, and
// returns true. An empty text adds nothing, not even the separator, and
// returns false.
bool AppendAboutEntry(HMENU menu, UINT command, std::wstring_view text);

// Appends a separator and the check entry `text` with `command`, checked
// when `checked`; an empty text adds nothing and returns false.
bool AppendPngEntry(HMENU menu, UINT command, std::wstring_view text, bool checked);

}  // namespace quillet
