// The About entry at the end of a window's system menu.
#pragma once

#include <windows.h>

#include <string_view>

namespace quillet {

// Appends a separator and the entry `text` with `command` to `menu`, and
// returns true. An empty text adds nothing, not even the separator, and
// returns false.
bool AppendAboutEntry(HMENU menu, UINT command, std::wstring_view text);

}  // namespace quillet
