// Files reached by their name inside a folder that is held open. The name
// is looked up in that very folder, through the system's native call,
// wherever the folder has moved since it was opened and whatever its old
// path leads to now.
//
// Wine opens and creates files so too, but renames and deletes an open
// file by the path its folder had when it was opened: once the folder has
// moved, the rename fails there (the name is not found under the old
// path) instead of taking the file anywhere, and a file deleted on close
// stays behind in the moved folder.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string_view>

namespace quillet {

// How a file in a held folder is opened: the native call's access, share,
// disposition (FILE_OPEN or FILE_CREATE) and create options. Synchronous
// I/O is always added, so that the handle works as CreateFileW's does.
struct InFolderOpen {
  ACCESS_MASK access;
  ULONG share;
  ULONG disposition;
  ULONG options;
  ULONG attributes = FILE_ATTRIBUTE_NORMAL;
};

// True for the name of a file inside one folder: not empty, no separator,
// no stream's colon, not "." or "..".
bool IsLeafName(std::string_view name);

// The file named `name` (UTF-8) in `folder`, or INVALID_HANDLE_VALUE with
// the reason in GetLastError(): ERROR_FILE_EXISTS when a new file's name
// is taken, as CreateFileW says it.
HANDLE OpenInFolder(HANDLE folder, std::string_view name, const InFolderOpen& how);

// Gives the open `file`, which needs DELETE access, the name `name` in
// `folder`, in place of a file of that name. False with the reason in
// GetLastError().
bool RenameInFolder(HANDLE file, HANDLE folder, std::string_view name);

// Removes the file named `name` in `folder`; false when it could not.
bool DeleteInFolder(HANDLE folder, std::string_view name);

}  // namespace quillet
