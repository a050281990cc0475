#include "window_win32/resource_text.h"

namespace quillet {

std::wstring LoadResourceString(HINSTANCE module, UINT id) {
  // With no buffer, LoadStringW points into the loaded resource itself, so
  // a string of any length comes back whole.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  return std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace quillet
