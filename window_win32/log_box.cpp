#include "window_win32/log_box.h"

#include <richedit.h>

#include <climits>
#include <string>

namespace quillet {

namespace {

// Edit controls separate lines by CR LF.
std::wstring WithWindowsLineBreaks(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  for (const wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

}  // namespace

bool LoadRichEdit20() { return LoadLibraryW(L"riched20.dll") != nullptr; }

void PrepareLogBox(HWND box) {
  SendMessageW(box, EM_EXLIMITTEXT, 0, LONG_MAX);
  SendMessageW(box, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
}

void SetLogText(HWND box, std::wstring_view text) {
  SetWindowTextW(box, WithWindowsLineBreaks(text).c_str());
}

void AppendLogText(HWND box, std::wstring_view text, bool automatic, COLORREF colour) {
  // A caret past the end stands at the end; what is typed there takes the
  // format the selection was given.
  SendMessageW(box, EM_SETSEL, LONG_MAX, LONG_MAX);
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.dwEffects = automatic ? CFE_AUTOCOLOR : 0;
  format.crTextColor = colour;
  SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WithWindowsLineBreaks(text).c_str()));
}

std::wstring LogText(HWND box) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)), L'\0');
  const int length = GetWindowTextW(box, text.data(), static_cast<int>(text.size() + 1));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return text;
}

int LogLineAt(HWND box, POINT point) {
  POINTL at{point.x, point.y};
  const LRESULT character = SendMessageW(box, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at));
  return static_cast<int>(SendMessageW(box, EM_EXLINEFROMCHAR, 0, character));
}

int LinesInView(HWND box) {
  // The height of a line is the distance between the tops of the first
  // two; the view starts at the top for the measure.
  SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
  POINTL first{};
  POINTL second{};
  SendMessageW(box, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), SendMessageW(box, EM_LINEINDEX, 0, 0));
  SendMessageW(box, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&second), SendMessageW(box, EM_LINEINDEX, 1, 0));
  RECT view{};
  GetClientRect(box, &view);
  const LONG height = second.y - first.y;
  return height > 0 ? static_cast<int>((view.bottom - first.y) / height) : 1;
}

void ScrollLineToTop(HWND box, int line) {
  // EM_LINESCROLL counts from wherever the view stands: back to the top
  // first.
  SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
  if (line > 0) SendMessageW(box, EM_LINESCROLL, 0, line);
}

}  // namespace quillet
