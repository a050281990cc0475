/*
 * Walks the arguments once, in order, putting the names a directory search finds in place of each
 * matching file pattern and copying the rest unchanged.
 */
#include "cli/wildcards_win32.h"

#include <windows.h>

namespace quillet {

namespace {

bool IsPattern(const std::wstring& argument) {
  // Wildcards in the folder part don't count: for `a*\b.html` the search starts at `b` and finds
  // none.
  const std::size_t name = argument.find_last_of(L"\\/:") + 1;  // npos + 1 is 0
  return argument.find_first_of(L"*?", name) != std::wstring::npos;
}

// The names a pattern matches, each behind the pattern's folder part.
std::vector<std::wstring> Matches(const std::wstring& pattern) {
  const std::wstring folder = pattern.substr(0, pattern.find_last_of(L"\\/:") + 1);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(folder + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

std::vector<std::wstring> ExpandWildcards(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> expanded;
  bool options_ended = false;
  for (const std::wstring& argument : arguments) {
    // Worked out before `--` ends the options, so `--` itself is copied, while a later `-*.html`
    // is expanded.
    const bool is_option = !options_ended && argument.size() > 1 && argument[0] == L'-';
    if (!options_ended && argument == L"--") options_ended = true;
    std::vector<std::wstring> names;
    if (!is_option && IsPattern(argument)) names = Matches(argument);
    // Options, plain names and patterns without a match all arrive here with an empty list.
    if (names.empty()) {
      expanded.push_back(argument);
    } else {
      expanded.insert(expanded.end(), names.begin(), names.end());
    }
  }
  return expanded;
}

}  // namespace quillet
