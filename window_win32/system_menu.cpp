/*
 * Both entries go through one helper, which adds a separator and then the item, or leaves the menu
 * untouched when the handle is null or the text empty.
 */
#include "window_win32/system_menu.h"

#include <string>

namespace quillet {

namespace {

bool AppendEntry(HMENU menu, UINT command, std::wstring_view text, UINT flags) {
  if (menu == nullptr || text.empty()) return false;
  // AppendMenuW needs a terminated string, which a view does not promise.
  const std::wstring entry(text);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | flags, command, entry.c_str());
  return true;
}

}  // namespace

bool AppendAboutEntry(HMENU menu, UINT command, std::wstring_view text) {
  return AppendEntry(menu, command, text, 0);
}

bool AppendPngEntry(HMENU menu, UINT command, std::wstring_view text, bool checked) {
  return AppendEntry(menu, command, text, checked ? MF_CHECKED : MF_UNCHECKED);
}

}  // namespace quillet
