/*
 * Takes both numbers from one stat call, so they describe the same file even if the path changes
 * meanwhile.
 */
#include "conversion/files/file_identity.h"

#include <sys/stat.h>

namespace quillet {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace quillet
