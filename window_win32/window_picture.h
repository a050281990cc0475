// Pictures of windows as they stand on the screen, for the documentation.
#pragma once

#include <windows.h>

#include <string>

namespace quillet {

// Copies what the screen shows of `window`, frame included, into a PNG at
// `path` (encoded by the system's imaging component). False when the
// screen could not be read or the file not written.
bool SaveWindowPicture(HWND window, const std::wstring& path);

}  // namespace quillet
