// What a folder holds, to show that a failed conversion changed nothing in
// it: every entry below it by its relative path, with a file's size and a
// fingerprint of its bytes (short enough to print when a test fails), a
// link's target, or the kind of anything else. Nothing is opened but
// regular files, so a FIFO in the folder cannot block the snapshot.
#pragma once

#include <map>
#include <string>

namespace quillet::testing {

using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot SnapshotOf(const std::string& folder);

}  // namespace quillet::testing
