/*
 * Turns the two forms in which the shell hands over files, a drop handle and a command line, into
 * lists of paths that keep the given order.
 */
#include "window_win32/dropped_files.h"

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

constexpr UINT kCountQuery = 0xFFFFFFFF;

std::wstring DroppedPath(HDROP drop, UINT index) {
  // Asked for its length first, a path of any length fits the buffer.
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  std::wstring path(length, L'\0');
  // The queried length leaves out the terminating null, hence length + 1; the null lands on the
  // string's own terminator.
  if (length > 0) DragQueryFileW(drop, index, path.data(), length + 1);
  return path;
}

}  // namespace

std::vector<std::string> DroppedPaths(HDROP drop) {
  const UINT count = DragQueryFileW(drop, kCountQuery, nullptr, 0);
  std::vector<std::string> paths;
  paths.reserve(count);
  for (UINT i = 0; i < count; ++i) paths.push_back(Utf8FromWide(DroppedPath(drop, i)));
  return paths;
}

std::vector<std::string> FilesGivenAtStart(const wchar_t* command_line) {
  std::vector<std::string> files;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(command_line, &count);
  if (arguments == nullptr) return files;
  for (int i = 1; i < count; ++i) files.push_back(Utf8FromWide(arguments[i]));
  // One call frees the array together with its strings, which are converted copies in `files` by
  // now.
  LocalFree(arguments);
  return files;
}

}  // namespace quillet
