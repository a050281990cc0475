// Where the dialogs open: centred over a rectangle of the screen.
#pragma once

#include <windows.h>

namespace quillet {

// The work area (the screen less the taskbar) of the monitor `window` is on.
RECT WorkAreaOf(HWND window);

// Moves `window`, keeping its size, so that its centre is the centre of
// `area` (screen coordinates).
void CentreWindow(HWND window, const RECT& area);

}  // namespace quillet
