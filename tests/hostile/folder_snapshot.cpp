/*
 * Turns a folder tree into a sorted map of texts, so that two snapshots can be compared with ==
 * and a difference can be read. SnapshotOf walks the tree, Describe picks the text by the kind of
 * entry, and Fingerprint condenses a regular file's bytes.
 */
#include "tests/hostile/folder_snapshot.h"

#include <cstdint>
#include <filesystem>

#include "tests/support/capture_pages.h"

namespace quillet::testing {

namespace {

std::string Fingerprint(const Bytes& bytes) {
  // The FNV-1a hash, in 64 bits that wrap on overflow; the order of the bytes affects it.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return std::to_string(bytes.size()) + " bytes, fingerprint " + std::to_string(hash);
}

std::string Describe(const std::filesystem::directory_entry& entry) {
  // symlink_status does not follow links, so a link is described by its target's path, even when
  // it dangles.
  const auto status = entry.symlink_status();
  if (std::filesystem::is_symlink(status)) return "link to " + std::filesystem::read_symlink(entry.path()).string();
  if (std::filesystem::is_directory(status)) return "folder";
  if (std::filesystem::is_fifo(status)) return "fifo";
  if (!std::filesystem::is_regular_file(status)) return "special file";
  return "file of " + Fingerprint(ReadFileBytes(entry.path().string()));
}

}  // namespace

FolderSnapshot SnapshotOf(const std::string& folder) {
  FolderSnapshot snapshot;
  // By default the iterator does not descend into linked folders, so a link to a parent cannot
  // make it loop.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    snapshot[std::filesystem::relative(entry.path(), folder).string()] = Describe(entry);
  }
  return snapshot;
}

}  // namespace quillet::testing
