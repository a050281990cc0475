// The paths of a shell drop, and the files given to the program at its
// start (an icon drop, Open with, Send to), as the conversion side takes
// them.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quillet {

// Every path of `drop` in the order the shell listed them, each read whole
// whatever its length, in WTF-8. The handle stays the caller's to release.
std::vector<std::string> DroppedPaths(HDROP drop);

// The files named on `command_line` after the program's own name, split as
// the shell quotes them, in WTF-8.
std::vector<std::string> FilesGivenAtStart(const wchar_t* command_line);

}  // namespace quillet
