// What the system knows a file or folder by, whatever path reaches it: a
// linked folder, a bind mount or another spelling of the same path all
// give the same identity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillet {

struct FileIdentity {
  std::uint64_t device = 0;  // the device, or on Windows the volume's serial number
  std::uint64_t file = 0;    // the inode, or on Windows the file index
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` reaches, links followed; nothing when it
// cannot be reached.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

}  // namespace quillet
