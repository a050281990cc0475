// The paths of a shell drop, as the conversion side takes them.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quillet {

// Every path of `drop` in the order the shell listed them, each read whole
// whatever its length, in WTF-8. The handle stays the caller's to release.
std::vector<std::string> DroppedPaths(HDROP drop);

}  // namespace quillet
