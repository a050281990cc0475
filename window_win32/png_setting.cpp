/*
 * Keeps one on/off choice in the current user's registry, written as 1 or 0 and read back as on
 * for any number but 0.
 */
#include "window_win32/png_setting.h"

#include <windows.h>

namespace quillet {

namespace {

constexpr wchar_t kValueName[] = L"WritePng";

}  // namespace

bool LoadWritePng(const std::wstring& key) {
  DWORD value = 0;
  DWORD size = sizeof value;
  // A missing value or one that is no DWORD fails here and reads as off.
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, key.c_str(), kValueName, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return status == ERROR_SUCCESS && value != 0;
}

bool SaveWritePng(const std::wstring& key, bool on) {
  const DWORD value = on ? 1 : 0;
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), kValueName, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace quillet
