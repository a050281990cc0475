#include "conversion/batch/batch_places.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "conversion/files/file_identity.h"
#include "conversion/html_file_conversion.h"

namespace quillet {

namespace fs = std::filesystem;

namespace {

// The system follows at most this many links in one path.
constexpr int kMostLinks = 40;

using PlaceKey = fs::path::string_type;

class Places {
 public:
  // A place as the system tells it apart: its name in a folder known by
  // its identity, so that a folder reached through a bind mount or any
  // other path is the same folder. Where the folder cannot be reached, its
  // path stands in for it.
  PlaceKey KeyOf(const fs::path& place) {
    auto [known, added] = folder_keys_.try_emplace(place.parent_path().native());
    if (added) {
      const std::optional<FileIdentity> folder = IdentityOf(place.parent_path());
      known->second = folder ? fs::path(kIdentityMark + std::to_string(folder->device) + ":" + std::to_string(folder->file))
                             : place.parent_path();
    }
    return (known->second / place.filename()).native();
  }

  // The place of a file in its folder, the folder's own links followed.
  fs::path OfName(const fs::path& path) { return CanonicalFolder(path.parent_path()) / path.filename(); }

  // The place a page is read from: its own links followed as well, to
  // wherever they lead, even to a file that does not exist yet.
  fs::path OfPage(const fs::path& path) {
    fs::path place = OfName(path);
    for (int link = 0; link < kMostLinks; ++link) {
      std::error_code error;
      if (!fs::is_symlink(fs::symlink_status(place, error))) break;
      const fs::path target = fs::read_symlink(place, error);
      if (error) break;
      place = OfName(target.is_absolute() ? target : place.parent_path() / target);
    }
    return place;
  }

 private:
  // Pages of a batch mostly share a folder: each is resolved once.
  const fs::path& CanonicalFolder(const fs::path& folder) {
    auto [known, added] = folders_.try_emplace(folder.native());
    if (added) {
      std::error_code error;
      const fs::path from = folder.empty() ? fs::path(".") : folder;
      known->second = fs::weakly_canonical(from, error);
      if (error) known->second = fs::absolute(from, error).lexically_normal();
    }
    return known->second;
  }

  // No resolved path starts with it, so an identity never equals a path.
  static constexpr char kIdentityMark[] = "\x01";

  std::unordered_map<PlaceKey, fs::path> folders_;
  std::unordered_map<PlaceKey, fs::path> folder_keys_;
};

}  // namespace

std::vector<bool> PagesThatWaitTheirTurn(const std::vector<std::string>& pages, OutputFormat format) {
  Places places;
  std::unordered_set<PlaceKey> read_before;
  std::unordered_set<PlaceKey> written_before;
  std::vector<bool> waits(pages.size(), false);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PlaceKey read = places.KeyOf(places.OfPage(pages[i]));
    const PlaceKey written = places.KeyOf(places.OfName(OutputPathFor(pages[i], format)));
    waits[i] = written_before.contains(read) || read_before.contains(written) || written_before.contains(written);
    read_before.insert(read);
    written_before.insert(written);
  }
  return waits;
}

}  // namespace quillet
