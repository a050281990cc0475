// The one choice the window remembers from run to run: PNG files instead
// of bitmaps, as the DWORD value "WritePng" of a key under
// HKEY_CURRENT_USER. Off unless the user turned it on.
#pragma once

#include <string>

namespace quillet {

// The choice kept under `key`; false when there is none or it cannot be
// read.
bool LoadWritePng(const std::wstring& key);

// Keeps `on` under `key`, making the key when needed; false when the
// registry refused it (the choice then holds for this run only).
bool SaveWritePng(const std::wstring& key, bool on);

}  // namespace quillet
