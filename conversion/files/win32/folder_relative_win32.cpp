#include "conversion/files/win32/folder_relative_win32.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "conversion/files/win32/wide_text_win32.h"

namespace quillet {

namespace {

// The native call's status as the Win32 error that CreateFileW would
// give for it.
void SetErrorFrom(NTSTATUS status) {
  constexpr auto kNameCollision = static_cast<NTSTATUS>(0xC0000035);
  SetLastError(status == kNameCollision ? ERROR_FILE_EXISTS : RtlNtStatusToDosError(status));
}

}  // namespace

bool IsLeafName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

HANDLE OpenInFolder(HANDLE folder, std::string_view name, const InFolderOpen& how) {
  std::wstring wide = WideFromUtf8(name);
  if (!IsLeafName(name) || wide.size() * sizeof(wchar_t) > std::numeric_limits<USHORT>::max()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING leaf;
  leaf.Buffer = wide.data();
  leaf.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  leaf.MaximumLength = leaf.Length;
  // Case-insensitive, as CreateFileW looks names up.
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &leaf, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE file = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      NtCreateFile(&file, how.access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr, how.attributes,
                   how.share, how.disposition, how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    SetErrorFrom(status);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// The native call, not SetFileInformationByHandle: the two take the same
// structure, but Wine's SetFileInformationByHandle refuses a name relative
// to a folder's handle (ERROR_INVALID_PARAMETER), where the native call
// takes it on Windows and Wine alike.
bool RenameInFolder(HANDLE file, HANDLE folder, std::string_view name) {
  const std::wstring wide = WideFromUtf8(name);
  if (!IsLeafName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The name follows the structure in the same buffer, which starts out
  // all zero.
  const std::size_t name_bytes = wide.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, wide.data(), name_bytes);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  if (status < 0) {
    SetErrorFrom(status);
    return false;
  }
  return true;
}

bool DeleteInFolder(HANDLE folder, std::string_view name) {
  const HANDLE file = OpenInFolder(folder, name,
                                   {DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                    FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE | FILE_OPEN_REPARSE_POINT});
  if (file == INVALID_HANDLE_VALUE) return false;
  return CloseHandle(file) != 0;
}

}  // namespace quillet
