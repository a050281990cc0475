#include "window_win32/system_menu.h"

#include <string>

namespace quillet {

bool AppendAboutEntry(HMENU menu, UINT command, std::wstring_view text) {
  if (menu == nullptr || text.empty()) return false;
  const std::wstring entry(text);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, command, entry.c_str());
  return true;
}

}  // namespace quillet
