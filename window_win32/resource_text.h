// Strings from a module's string table.
#pragma once

#include <windows.h>

#include <string>

namespace quillet {

// String `id` of `module`, or empty when the module has no such string.
std::wstring LoadResourceString(HINSTANCE module, UINT id);

}  // namespace quillet
