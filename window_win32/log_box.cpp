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

void LiftTextLimit(HWND box) { SendMessageW(box, EM_EXLIMITTEXT, 0, LONG_MAX); }

void SetLogText(HWND box, std::wstring_view text) {
  SetWindowTextW(box, WithWindowsLineBreaks(text).c_str());
}

void AppendLogText(HWND box, std::wstring_view text) {
  // A caret past the end stands at the end.
  SendMessageW(box, EM_SETSEL, LONG_MAX, LONG_MAX);
  SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WithWindowsLineBreaks(text).c_str()));
  UpdateWindow(box);
}

void ScrollLastLinesToTop(HWND box, int lines) {
  // Appending has carried the view along to the end, and EM_LINESCROLL
  // counts from wherever the view stands: back to the top first.
  SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
  const auto count = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
  if (count > lines) SendMessageW(box, EM_LINESCROLL, 0, count - lines);
}

}  // namespace quillet
