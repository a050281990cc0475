// The log box: a read-only Rich Edit 2.0 control that holds the report.
#pragma once

#include <windows.h>

#include <string_view>

namespace quillet {

// Loads the library of the Rich Edit 2.0 class, so that a dialog template
// naming it can be created. Stays loaded for the life of the process.
bool LoadRichEdit20();

// Lets the box hold a report of any length: by default a Rich Edit control
// takes no more than 32767 characters and cuts the rest.
void LiftTextLimit(HWND box);

// Replaces the box's whole text; line feeds in `text` start new lines.
void SetLogText(HWND box, std::wstring_view text);

// Adds `text` at the end of the box and paints the box at once.
void AppendLogText(HWND box, std::wstring_view text);

// Scrolls the view from the top so that the last `lines` lines stand at the
// top of the box; with `lines` lines or fewer it stays at the top.
void ScrollLastLinesToTop(HWND box, int lines);

}  // namespace quillet
