// Paths as Windows' file functions take them.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// The UTF-16 form of the UTF-8 `path` to hand to CreateFileW and its
// kin. A path too long for the classic limit of MAX_PATH characters is
// made absolute and given the \\?\ prefix, which lifts the limit.
std::wstring FileApiPath(std::string_view path);

// A UTF-8 path as its folder and its last name. The folder keeps what
// ends it, so that a name appended to it lies beside the file: "C:\caps\"
// or "C:/caps/", "C:" for a path relative to a drive's current folder, ""
// for a name alone.
struct PathParts {
  std::string_view folder;
  std::string_view name;
};
PathParts SplitPath(std::string_view path);

// True when `path` names a device rather than a file: anything in the
// device space that starts \\.\ (pipes, drives, consoles), and the
// names Windows keeps for devices in every folder, whatever their
// extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9
// (aux.html is the serial port, not a page).
bool NamesADevice(std::wstring_view path);

// True when `path` names a stream of a file (C:\caps\shot.html:x.html)
// rather than the file: a colon anywhere but after the drive letter. A
// stream's temporary file would be a stream of a new, empty file that a
// failure could not take away again.
bool NamesAStream(std::wstring_view path);

}  // namespace quillet
