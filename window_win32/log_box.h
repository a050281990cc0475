// The log box: a read-only Rich Edit 2.0 control that holds the report.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quillet {

// Loads the library of the Rich Edit 2.0 class, so that a dialog template
// naming it can be created. Stays loaded for the life of the process.
bool LoadRichEdit20();

// Lets the box hold a report of any length (by default a Rich Edit control
// takes no more than 32767 characters and cuts the rest), and has it tell
// its dialog of mouse clicks (EN_MSGFILTER).
void PrepareLogBox(HWND box);

// Replaces the box's whole text; line feeds in `text` start new lines.
void SetLogText(HWND box, std::wstring_view text);

// The colour failures are shown in; the rest of the report keeps the
// system's window text colour.
inline constexpr COLORREF kFailureColour = RGB(192, 0, 0);

// Adds `text` at the end of the box, in `colour` or, with `automatic`, in
// the system's colour, and leaves the view on the new end.
void AppendLogText(HWND box, std::wstring_view text, bool automatic, COLORREF colour = 0);

// The box's whole text, lines ended by CR LF.
std::wstring LogText(HWND box);

// The line under `point` (client coordinates of the box), counted from 0.
int LogLineAt(HWND box, POINT point);

// How many whole lines the box shows at once.
int LinesInView(HWND box);

// Scrolls the view from the top so that line `line` stands at the top of
// the box, or as near as the box lets it.
void ScrollLineToTop(HWND box, int line);

}  // namespace quillet
