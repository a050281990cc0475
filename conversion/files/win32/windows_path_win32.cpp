#include "conversion/files/win32/windows_path_win32.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

// CreateDirectoryW stops 12 characters short of MAX_PATH, and a
// temporary name beside a target is longer than the target: from this
// length on, the \\?\ form is used.
constexpr std::size_t kLongPath = MAX_PATH - 12;

bool StartsWith(std::wstring_view text, std::wstring_view start) { return text.substr(0, start.size()) == start; }

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD needed = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (needed == 0) return path;
    if (needed < full.size()) {
      full.resize(needed);
      return full;
    }
    full.resize(needed);
  }
}

// The last part of a path, up to its first dot or colon, without the
// spaces before them: what Windows compares with its device names.
std::wstring DeviceStem(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, std::min(name.find(L'.'), name.find(L':')));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  std::wstring stem(name);
  std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
  return stem;
}

bool IsNumberedDevice(std::wstring_view stem) {
  if (stem.size() != 4 || (!StartsWith(stem, L"COM") && !StartsWith(stem, L"LPT"))) return false;
  const wchar_t last = stem[3];
  // Superscript one, two and three count as digits here.
  return (last >= L'0' && last <= L'9') || last == L'\u00b9' || last == L'\u00b2' || last == L'\u00b3';
}

}  // namespace

std::wstring FileApiPath(std::string_view path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.size() < kLongPath || StartsWith(wide, L"\\\\?\\")) return wide;
  const std::wstring full = FullPath(wide);
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

PathParts SplitPath(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  std::size_t name_start = 0;
  if (separator != std::string_view::npos) {
    name_start = separator + 1;
  } else if (path.size() >= 2 && path[1] == ':') {
    name_start = 2;
  }
  return {path.substr(0, name_start), path.substr(name_start)};
}

bool NamesADevice(std::wstring_view path) {
  if (StartsWith(path, L"\\\\.\\") || StartsWith(path, L"//./") || StartsWith(path, L"\\??\\")) return true;
  static constexpr std::array<std::wstring_view, 6> kDevices = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                                               L"CONOUT$"};
  const std::wstring stem = DeviceStem(path);
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end() || IsNumberedDevice(stem);
}

bool NamesAStream(std::wstring_view path) {
  if (StartsWith(path, L"\\\\?\\")) path.remove_prefix(4);
  if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0])) path.remove_prefix(2);
  return path.find(L':') != std::wstring_view::npos;
}

}  // namespace quillet
